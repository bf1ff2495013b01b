#include "corvane/ole/object_root.h"

namespace corvane::ole {

ModuleLock& ModuleObjects() {
    static ModuleLock lock;
    return lock;
}

} // namespace corvane::ole

COleObjectRoot::COleObjectRoot() {
    corvane::ole::ModuleObjects().lock();
}

COleObjectRoot::~COleObjectRoot() {
    corvane::ole::ModuleObjects().unlock();
}

HRESULT COleObjectRoot::ExternalQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown* part = riid == IID_IUnknown ? static_cast<IUnknown*>(&m_identity) : GetInterface(riid);
    if (!part)
        return E_NOINTERFACE;
    part->AddRef();
    *object = part;
    return S_OK;
}

ULONG COleObjectRoot::ExternalAddRef() {
    return m_refs.fetch_add(1) + 1;
}

ULONG COleObjectRoot::ExternalRelease() {
    const ULONG left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        // Held far from zero while the final release runs: what it releases may count the object up and
        // down once more.
        m_refs.store(0x40000000);
        OnFinalRelease();
    }
    return left;
}

void COleObjectRoot::OnFinalRelease() {
    delete this;
}
