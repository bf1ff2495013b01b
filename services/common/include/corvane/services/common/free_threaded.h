// The object conventions of the signature servers: an object counts in its module, aggregates the
// free-threaded marshaler in its final construction step and answers IMarshal through it, so that any
// thread of the caller's process may call it directly.
#pragma once

#include "corvane/com/marshal.h"
#include "corvane/com/object.h"

namespace corvane::services {

template <class... Interfaces> class FreeThreadedObject : public ComObject<Interfaces...> {
public:
    HRESULT finalConstruct() override {
        return CoCreateFreeThreadedMarshaler(this->controllingUnknown(), marshaler_.put());
    }

protected:
    explicit FreeThreadedObject(ModuleLock* module) : ComObject<Interfaces...>(module) {}

    HRESULT queryOther(REFIID riid, void** object) override {
        if (riid == IID_IMarshal && marshaler_)
            return marshaler_->QueryInterface(riid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    ComPtr<IUnknown> marshaler_;
};

} // namespace corvane::services
