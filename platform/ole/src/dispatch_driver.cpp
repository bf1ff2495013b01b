/*
 * Holds one IDispatch pointer with a flag telling whether to release it, and sends calls through
 * it.
 */
#include "corvane/ole/dispatch_driver.h"

#include <utility>

// No reference is added: with autoRelease the caller's own passes to the driver. The old pointer
// goes first, while m_bAutoRelease is still its flag.
void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

IDispatch* COleDispatchDriver::DetachDispatch() {
    return std::exchange(m_lpDispatch, nullptr);
}

void COleDispatchDriver::ReleaseDispatch() {
    // The member is emptied before Release, so a call back into the driver during it finds no
    // pointer to release twice.
    if (IDispatch* dispatch = std::exchange(m_lpDispatch, nullptr); dispatch && m_bAutoRelease)
        dispatch->Release();
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID member, WORD flags, std::span<const VARIANT> arguments,
                                         VARIANT* result) {
    if (!m_lpDispatch)
        return E_POINTER;
    return corvane::invokeDispatch(m_lpDispatch, member, flags, arguments, result);
}

BOOL COleDispatchDriver::InvokeForBool(DISPID member, WORD flags, std::span<const VARIANT> arguments) {
    corvane::Variant answer, truth;
    // A failed call and an answer that does not convert both come back as FALSE, just like a false
    // answer.
    if (FAILED(InvokeHelper(member, flags, arguments, answer.get())) ||
        FAILED(VariantChangeType(truth.get(), answer.get(), 0, VT_BOOL)))
        return FALSE;
    return truth->boolVal ? TRUE : FALSE;
}
