// Property bags: named VARIANT values, as a page or a container keeps an object's properties; and one
// kept in memory.
#pragma once

#include "corvane/com/automation.h"

inline constexpr IID IID_IErrorLog{
    0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPropertyBag{
    0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct EXCEPINFO;

struct IErrorLog : IUnknown {
    virtual HRESULT AddError(LPCOLESTR propertyName, EXCEPINFO* error) = 0;
};
CORVANE_INTERFACE(IErrorLog, IUnknown, IID_IErrorLog)

struct IPropertyBag : IUnknown {
    // `value` comes in with the wanted type (VT_EMPTY: as stored) and leaves holding a copy the caller
    // clears.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};
CORVANE_INTERFACE(IPropertyBag, IUnknown, IID_IPropertyBag)

namespace corvane {

// A bag in memory. Names compare without regard to case; a missing name reads as E_INVALIDARG, a value
// that does not convert to the wanted type as the conversion's error (reported to `log` too).
HRESULT createMemoryPropertyBag(IPropertyBag** bag);

} // namespace corvane
