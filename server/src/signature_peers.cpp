// The holder's earlier inkmarks: each identifier before its own in the inkmark's list names an inkmark of
// the same workbook that must still be running, and the one just before it must be valid.
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/settings.h"
#include "item_monikers.h"
#include "signature.h"
#include "vexel_srv_doc.h"

void CSignature::SetHostNames(const CString& application, const CString& document) {
    m_containerApplication = application;
    m_containerDocument = document;
}

BOOL CSignature::CheckPreviousInkmarks(BOOL quick) {
    return CheckEarlierInkmarks(m_inkmark, m_containerApplication, m_containerDocument, quick,
                                m_previousValid,
                                [](IUnknown* running) { return IsValidEarlierObject(running); });
}

BOOL CSignature::IsValidEarlierObject(IUnknown* running) {
    corvane::ComPtr<IDispatch> peer;
    if (FAILED(running->QueryInterface(IID_IVexelSrv, peer.putVoid())))
        return FALSE;
    COleDispatchDriver driver;
    driver.AttachDispatch(peer.get(), FALSE);
    BOOL valid = FALSE;
    if (ReadVerifyOption() == 1) {
        valid = driver.InvokeForBool(dispidSrvIsVer, DISPATCH_PROPERTYGET, {});
    } else {
        // The peer verifies itself without offering to sign.
        const corvane::Variant offerToSign(LONG(0));
        const VARIANT arguments[] = {*offerToSign.get()};
        valid = driver.InvokeForBool(dispidSrvVerifyDoc, DISPATCH_METHOD, arguments);
    }
    driver.DetachDispatch();
    return valid;
}
