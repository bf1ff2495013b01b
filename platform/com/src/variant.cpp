// VARIANT values: initialising, clearing and copying.
#include "corvane/com/automation.h"

namespace {

// Tells whether a type tag is one that the functions below can clear and copy.
bool knownType(VARTYPE type) {
    switch (type & VT_TYPEMASK) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        // VT_BYREF is the one flag let through: VT_I4 | VT_BYREF passes, VT_I4 | VT_ARRAY does
        // not.
        return !(type & VT_ARRAY) && (type & ~(VT_TYPEMASK | VT_BYREF)) == 0;
    case VT_VARIANT:
        return type == (VT_VARIANT | VT_BYREF);
    default:
        return false;
    }
}

} // namespace

void VariantInit(VARIANTARG* value) {
    value->vt = VT_EMPTY;
    value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
    value->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* value) {
    if (!value)
        return E_INVALIDARG;
    if (!knownType(value->vt))
        return DISP_E_BADVARTYPE;
    // The switch looks at the whole tag, so a VT_BYREF value matches no case and what it points at
    // is left alone.
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    default:
        break;
    }
    // With the tag and pointer reset, clearing the same value again frees nothing twice.
    VariantInit(value);
    return S_OK;
}

// The target must be initialised, because its old content is cleared according to its tag.
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (!target || !source)
        return E_INVALIDARG;
    if (!knownType(source->vt))
        return DISP_E_BADVARTYPE;
    if (target == source)
        return S_OK;
    // The new value is completed before the target is touched, so running out of memory leaves the
    // target as it was.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        // The length is passed on explicitly so that embedded NULs are copied too.
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
        source->punkVal->AddRef();
    }
    // Clearing fails if the target holds an unknown type; the finished copy is then given up so
    // that its string or reference does not leak.
    if (HRESULT hr = VariantClear(target); FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *target = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source) {
    if (!target || !source)
        return E_INVALIDARG;
    if (!(source->vt & VT_BYREF))
        return VariantCopy(target, source);
    if (!knownType(source->vt) || !source->byref)
        return DISP_E_BADVARTYPE;
    const VARTYPE type = source->vt & ~VT_BYREF;
    // The VARIANT pointed at may itself be a reference, so it is resolved the same way.
    if (type == VT_VARIANT)
        return VariantCopyInd(target, source->pvarVal);
    VARIANT value;
    VariantInit(&value);
    value.vt = type;
    switch (type) {
    case VT_I1:
    case VT_UI1:
        value.bVal = *source->pbVal;
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        value.iVal = *source->piVal;
        break;
    // These types are four bytes wide. VT_R4 can go through the integer member because the union
    // shares its storage and the bits move unchanged.
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_R4:
        value.lVal = *source->plVal;
        break;
    case VT_BSTR:
        value.bstrVal = *source->pbstrVal;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        value.punkVal = *source->ppunkVal;
        break;
    default: // the 8-byte types
        value.llVal = *static_cast<const LONGLONG*>(source->byref);
        break;
    }
    // `value` borrows what the reference points at; the copy takes its own.
    return VariantCopy(target, &value);
}
