// The caller's side of another object's dispatch interface: members called by DISPID.
#pragma once

#include "corvane/com/dispatch.h"

#include <span>

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Takes `dispatch`; with `autoRelease` the driver releases it when it lets go.
    void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
    // Lets go of the interface without releasing it.
    IDispatch* DetachDispatch();
    void ReleaseDispatch();

    // Calls `member` with `arguments` in their natural order; `result` (may be null) receives the answer.
    // E_POINTER without an interface.
    HRESULT InvokeHelper(DISPID member, WORD flags, std::span<const VARIANT> arguments, VARIANT* result);
    // A member's answer as a BOOL: FALSE when the call failed or the answer is no truth value.
    BOOL InvokeForBool(DISPID member, WORD flags, std::span<const VARIANT> arguments);

    IDispatch* m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};
