// What a framework object that answers to COM gives its interface parts: one reference count for the whole
// object, the module kept loaded while the object lives, one IUnknown identity, and QueryInterface over the
// object's parts.
#pragma once

#include "corvane/com/object.h"

#include <atomic>

namespace corvane::ole {

// The live objects and server locks of the module this framework is linked into (DllCanUnloadNow).
ModuleLock& ModuleObjects();

} // namespace corvane::ole

class COleObjectRoot {
public:
    COleObjectRoot(const COleObjectRoot&) = delete;
    COleObjectRoot& operator=(const COleObjectRoot&) = delete;

    HRESULT ExternalQueryInterface(REFIID riid, void** object);
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    // The object's IUnknown: the one answer to QueryInterface(IID_IUnknown).
    IUnknown* GetControllingUnknown() { return &m_identity; }

protected:
    COleObjectRoot();
    virtual ~COleObjectRoot();
    // The interface part that answers `riid`, not yet counted; null when the object has none.
    virtual IUnknown* GetInterface(REFIID riid) = 0;
    // Runs when the last reference goes; the framework's deletes the object.
    virtual void OnFinalRelease();

private:
    struct Identity final : IUnknown {
        explicit Identity(COleObjectRoot& owner) : root(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override {
            return root.ExternalQueryInterface(riid, object);
        }
        ULONG AddRef() override { return root.ExternalAddRef(); }
        ULONG Release() override { return root.ExternalRelease(); }
        COleObjectRoot& root;
    };

    Identity m_identity{*this};
    std::atomic<ULONG> m_refs{0};
};

// One interface of an object, implemented by a part that counts and answers through the object.
template <class I, class Owner> class InterfacePart : public I {
public:
    explicit InterfacePart(Owner& owner) : m_owner(owner) {}
    InterfacePart(const InterfacePart&) = delete;
    InterfacePart& operator=(const InterfacePart&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return m_owner.ExternalQueryInterface(riid, object);
    }
    ULONG AddRef() override { return m_owner.ExternalAddRef(); }
    ULONG Release() override { return m_owner.ExternalRelease(); }
    // The object the part belongs to.
    Owner& GetOwner() const { return m_owner; }

protected:
    Owner& m_owner;
};

// Makes a T (a framework object) and hands out `riid`; T cannot be aggregated.
template <class T> HRESULT CreateOleObject(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    T* created = new (std::nothrow) T;
    if (!created)
        return E_OUTOFMEMORY;
    created->ExternalAddRef();
    const HRESULT hr = created->ExternalQueryInterface(riid, object);
    created->ExternalRelease();
    return hr;
}
