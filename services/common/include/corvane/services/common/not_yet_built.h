// The creator of a class that its server registers before the class itself is built: it makes nothing.
#pragma once

#include "corvane/com/unknown.h"

namespace corvane::services {

inline HRESULT classNotYetBuilt(IUnknown*, REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

} // namespace corvane::services
