// What each server module shares: one InprocServer for the module, made on first use, and class entries
// whose objects count in that server's lock, so that DllCanUnloadNow waits for them. A module defines
// moduleServer() once, with its classes and type library, and exports it with
// CORVANE_INPROC_SERVER_EXPORTS(corvane::services::moduleServer()).
#pragma once

#include "corvane/com/server.h"

namespace corvane::services {

InprocServer& moduleServer();

// The class entry of T: a new T (aggregated when `outer` is given), counted in the module's server.
template <class T> HRESULT createInModule(IUnknown* outer, REFIID riid, void** object) {
    return createObject<T>(outer, riid, object, &moduleServer().lock());
}

} // namespace corvane::services
