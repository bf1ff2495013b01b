// Both sides of a dispatch call: argument access for implementations, argument packing for callers.
#include "corvane/com/dispatch.h"

#include <cctype>
#include <vector>

namespace corvane {

// Compares without regard to case, for ASCII names only. A null on either side matches nothing.
bool sameMemberName(LPCOLESTR name, const char* memberName) {
    if (!name || !memberName)
        return false;
    size_t i = 0;
    for (; name[i] && memberName[i]; ++i) {
        // Also keeps the argument of tolower within the range it is defined for.
        if (name[i] > 0x7F)
            return false;
        if (std::tolower(int(name[i])) != std::tolower(static_cast<unsigned char>(memberName[i])))
            return false;
    }
    // Both must end together, so "Item" does not match "Items".
    return !name[i] && !memberName[i];
}

// Counts positional arguments only; the named ones take the first slots of rgvarg.
UINT DispatchCall::count() const {
    return params_->cArgs - params_->cNamedArgs;
}

// slot is an index into rgvarg, and a failed conversion reports it to the caller in that form.
HRESULT DispatchCall::convert(UINT slot, VARTYPE type, VARIANT& out) const {
    const VARIANT& given = params_->rgvarg[slot];
    // An omitted optional argument arrives as this error value.
    if (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND)
        return DISP_E_PARAMNOTFOUND;
    const HRESULT hr = VariantChangeType(&out, &given, 0, type);
    if (FAILED(hr) && argumentError_)
        *argumentError_ = slot;
    return hr;
}

HRESULT DispatchCall::argument(UINT index, VARTYPE type, VARIANT& out) const {
    if (index >= count() || !params_->rgvarg)
        return DISP_E_PARAMNOTFOUND;
    // Arguments are stored last to first: with three in all and one of them named, argument 0 is
    // in slot 2 and argument 1 in slot 1.
    return convert(params_->cArgs - 1 - index, type, out);
}

HRESULT DispatchCall::value(VARTYPE type, VARIANT& out) const {
    for (UINT i = 0; i < params_->cNamedArgs; ++i)
        if (params_->rgdispidNamedArgs && params_->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT)
            return convert(i, type, out);
    return DISP_E_PARAMNOTFOUND;
}

HRESULT invokeDispatch(IDispatch* target, DISPID member, WORD flags, std::span<const VARIANT> arguments,
                       VARIANT* result, EXCEPINFO* exception) {
    if (!target)
        return E_POINTER;
    // The callee reads the arguments last to first, and only reads them.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    // A property put must name its new value with this id. The value is the last of `arguments`,
    // so reversing brings it to slot 0, where named arguments belong: (index, value) becomes
    // (value, index) with one named.
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    DISPPARAMS params{reversed.data(), isPut ? &put : nullptr, UINT(reversed.size()),
                      isPut && !reversed.empty() ? 1u : 0u};
    UINT argumentError = 0;
    return target->Invoke(member, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception,
                          &argumentError);
}

} // namespace corvane
