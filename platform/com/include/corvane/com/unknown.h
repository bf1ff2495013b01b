// IUnknown and IClassFactory, how an interface names its identifier (so that objects can answer
// QueryInterface from a table), and ComPtr, the owning interface pointer.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/base/types.h"
#include "corvane/com/hresults.h"

#include <utility>

namespace corvane {

// The interface identifier of I and the interface it derives from; given by CORVANE_INTERFACE below.
template <class I> struct InterfaceTraits;

template <class I> constexpr const IID& iidOf() {
    return InterfaceTraits<I>::iid;
}

// The identifiers of the platform's own interfaces: {XXXXXXXX-0000-0000-C000-000000000046}.
constexpr GUID platformGuid(DWORD data1) {
    return GUID{data1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

} // namespace corvane

// Declares (at global scope) that Interface, derived from Base, has the identifier Iid.
#define CORVANE_INTERFACE(Interface, Base, Iid)                                                              \
    template <> struct corvane::InterfaceTraits<Interface> {                                                 \
        static constexpr const IID& iid = Iid;                                                               \
        using base = Base;                                                                                   \
    };

using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;
using OLECHAR = WCHAR;
using LPCLSID = CLSID*;
using LPIID = IID*;

inline constexpr IID IID_IUnknown = corvane::platformGuid(0x00000000);
inline constexpr IID IID_IClassFactory = corvane::platformGuid(0x00000001);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Typed form: asks for the identifier of Q.
    template <class Q> HRESULT QueryInterface(Q** object) {
        return QueryInterface(corvane::iidOf<Q>(), reinterpret_cast<void**>(object));
    }

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
template <> struct corvane::InterfaceTraits<IUnknown> {
    static constexpr const IID& iid = IID_IUnknown;
    using base = void;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};
CORVANE_INTERFACE(IClassFactory, IUnknown, IID_IClassFactory)

namespace corvane {

// Owns one reference to an interface. Attach/detach move a reference in or out without counting.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `p`.
    explicit ComPtr(T* p) : p_(p) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr attach(T* p) {
        ComPtr result;
        result.p_ = p;
        return result;
    }
    // Gives the reference up to the caller.
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // Asks the held object for Q.
    template <class Q> HRESULT as(ComPtr<Q>& out) const {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(iidOf<Q>(), out.putVoid());
    }
    // Hands out a new reference through an out-parameter.
    HRESULT copyTo(T** out) const {
        if (!out)
            return E_POINTER;
        *out = p_;
        if (p_)
            p_->AddRef();
        return S_OK;
    }

private:
    T* p_ = nullptr;
};

} // namespace corvane
