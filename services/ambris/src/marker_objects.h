// AppHosting and SignatureDraw: stateless objects that only answer their interfaces under the object
// conventions of the servers.
#pragma once

#include "corvane/services/common/free_threaded.h"
#include "corvane/services/signature.h"

namespace corvane::services {

class CAppHosting : public FreeThreadedObject<IAppHosting> {
public:
    explicit CAppHosting(ModuleLock* module) : FreeThreadedObject(module) {}
};

class CSignatureDraw : public FreeThreadedObject<ISignatureDraw> {
public:
    explicit CSignatureDraw(ModuleLock* module) : FreeThreadedObject(module) {}
};

} // namespace corvane::services
