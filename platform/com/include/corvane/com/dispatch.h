// IDispatch from a table of members (names compare without regard to case), and the caller's side: calls
// by DISPID with the arguments in their natural order.
#pragma once

#include "corvane/com/automation.h"

#include <span>

namespace corvane {

// One call of a member, seen from its implementation.
class DispatchCall {
public:
    DispatchCall(WORD flags, const DISPPARAMS* params, VARIANT* result, UINT* argumentError)
        : flags_(flags), params_(params), result_(result), argumentError_(argumentError) {}

    WORD flags() const { return flags_; }
    // Positional arguments (a property put's value not counted).
    UINT count() const;
    // Argument `index` (0 = first) converted to `type` into `out`, which the caller owns. Missing:
    // DISP_E_PARAMNOTFOUND; not convertible: the conversion's error, with the argument error index set.
    HRESULT argument(UINT index, VARTYPE type, VARIANT& out) const;
    // The value assigned by a property put.
    HRESULT value(VARTYPE type, VARIANT& out) const;
    // Where the result goes; null when the caller wants none.
    VARIANT* result() const { return result_; }

private:
    HRESULT convert(UINT slot, VARTYPE type, VARIANT& out) const;

    WORD flags_;
    const DISPPARAMS* params_;
    VARIANT* result_;
    UINT* argumentError_;
};

template <class Owner> struct DispatchMember {
    const char* name;
    DISPID id;
    WORD flags; // the DISPATCH_ kinds the member answers
    HRESULT (Owner::*handler)(DispatchCall& call);
};

// Name lookup shared by every table: the DISPID of the entry whose name equals `name` ignoring case.
bool sameMemberName(LPCOLESTR name, const char* memberName);

template <class Owner> class DispatchTable {
public:
    constexpr explicit DispatchTable(std::span<const DispatchMember<Owner>> members) : members_(members) {}

    // The first name is the member; further names (argument names) are not known here.
    HRESULT getIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (count == 0)
            return S_OK;
        for (const auto& member : members_)
            if (sameMemberName(names[0], member.name)) {
                ids[0] = member.id;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT invoke(Owner& owner, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   UINT* argumentError) const {
        static const DISPPARAMS none{nullptr, nullptr, 0, 0};
        for (const auto& member : members_)
            if (member.id == id) {
                if (!(member.flags & flags))
                    return DISP_E_MEMBERNOTFOUND;
                DispatchCall call(flags, params ? params : &none, result, argumentError);
                return (owner.*member.handler)(call);
            }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    std::span<const DispatchMember<Owner>> members_;
};

// Calls `member` with `arguments` in natural order; a property put passes the value as the last argument
// (it travels as the named DISPID_PROPERTYPUT). `result` (may be null) receives the answer.
HRESULT invokeDispatch(IDispatch* target, DISPID member, WORD flags, std::span<const VARIANT> arguments,
                       VARIANT* result, EXCEPINFO* exception = nullptr);

} // namespace corvane
