// Building blocks of an object: ComObject answers QueryInterface from the interfaces it derives from (and
// their bases), counts references atomically, can be aggregated, and keeps its module loaded while alive.
#pragma once

#include "corvane/com/unknown.h"

#include <atomic>
#include <new>
#include <type_traits>

namespace corvane {

// Counts the live objects and server locks of one module, for DllCanUnloadNow.
class ModuleLock {
public:
    void lock() noexcept { count_.fetch_add(1); }
    void unlock() noexcept { count_.fetch_sub(1); }
    LONG count() const noexcept { return count_.load(); }

private:
    std::atomic<LONG> count_{0};
};

namespace detail {

// Answers `riid` with I or one of the interfaces I derives from.
template <class I> bool findInterface(I* self, REFIID riid, void** object) {
    if (riid == iidOf<I>()) {
        *object = self;
        return true;
    }
    using Base = typename InterfaceTraits<I>::base;
    if constexpr (!std::is_same_v<Base, IUnknown>)
        return findInterface<Base>(self, riid, object);
    return false;
}

template <class First, class...> struct FirstOf { using type = First; };

} // namespace detail

template <class... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return outer_ ? outer_->QueryInterface(riid, object) : inner_.QueryInterface(riid, object);
    }
    ULONG AddRef() override { return outer_ ? outer_->AddRef() : inner_.AddRef(); }
    ULONG Release() override { return outer_ ? outer_->Release() : inner_.Release(); }

    // The object's own IUnknown: the identity it answers, and what an aggregating outer object holds.
    IUnknown* innerUnknown() { return &inner_; }
    // The IUnknown that controls the object: the outer one when aggregated.
    IUnknown* controllingUnknown() { return outer_ ? outer_ : &inner_; }

    // Makes the object part of `outer` (before anyone else holds it).
    void aggregateIn(IUnknown* outer) { outer_ = outer; }
    // Runs once after construction, while the creator holds the only reference; a failure destroys the
    // object and is handed to the creator.
    virtual HRESULT finalConstruct() { return S_OK; }

protected:
    explicit ComObject(ModuleLock* module = nullptr) : module_(module) {
        if (module_)
            module_->lock();
    }
    virtual ~ComObject() {
        if (module_)
            module_->unlock();
    }
    // Interfaces answered beyond the derived ones (an aggregated inner object, say).
    virtual HRESULT queryOther(REFIID, void** object) {
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    struct Inner final : IUnknown {
        ComObject* self;
        std::atomic<ULONG> refs{0};

        explicit Inner(ComObject* owner) : self(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            if (riid == IID_IUnknown)
                *object = static_cast<IUnknown*>(this);
            else if (!(detail::findInterface<Interfaces>(static_cast<Interfaces*>(self), riid, object) ||
                       ...))
                return self->queryOther(riid, object);
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return refs.fetch_add(1) + 1; }
        ULONG Release() override {
            const ULONG left = refs.fetch_sub(1) - 1;
            if (left == 0)
                delete self;
            return left;
        }
    };

    ModuleLock* module_;
    IUnknown* outer_ = nullptr;
    Inner inner_{this};
};

// Makes a T, aggregated in `outer` when one is given (then only IUnknown may be asked for), runs its
// finalConstruct and hands out `riid`.
template <class T, class... Args>
HRESULT createObject(IUnknown* outer, REFIID riid, void** object, Args&&... args) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    T* created = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!created)
        return E_OUTOFMEMORY;
    IUnknown* inner = created->innerUnknown();
    inner->AddRef();
    created->aggregateIn(outer);
    HRESULT hr = created->finalConstruct();
    if (SUCCEEDED(hr))
        hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
}

// Makes a T (not aggregated) and hands it out as a ComPtr of interface I.
template <class I, class T, class... Args> HRESULT makeObject(ComPtr<I>& out, Args&&... args) {
    return createObject<T>(nullptr, iidOf<I>(), out.putVoid(), std::forward<Args>(args)...);
}

// A class object that makes instances through `create` and counts its own life and LockServer in `module`.
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

class ClassFactory : public ComObject<IClassFactory> {
public:
    ClassFactory(CreateFunction create, ModuleLock* module)
        : ComObject(module), create_(create), server_(module) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        return create_(outer, riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (server_)
            lock ? server_->lock() : server_->unlock();
        return S_OK;
    }

private:
    CreateFunction create_;
    ModuleLock* server_;
};

} // namespace corvane
