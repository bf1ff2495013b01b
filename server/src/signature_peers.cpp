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
    m_previousValid = TRUE;
    const int count = m_inkmark.GetSignIdList()->GetCount();
    for (int i = 0; i + 1 < count; ++i) {
        DWORD id = 0;
        if (!m_inkmark.GetSignIDAt(i, &id)) {
            m_previousValid = FALSE;
            return FALSE;
        }
        // Only the inkmark just before this one is asked whether it is valid; the others need only run.
        const BOOL presenceOnly = i < count - 2 ? TRUE : quick;
        if (!CheckPreviousInkmark(id, presenceOnly))
            return FALSE;
    }
    return TRUE;
}

BOOL CSignature::CheckPreviousInkmark(DWORD id, BOOL presenceOnly) {
    corvane::ComPtr<IMoniker> moniker;
    corvane::ComPtr<IRunningObjectTable> table;
    if (FAILED(CreateInkmarkItemMoniker(m_containerApplication, m_containerDocument, id, moniker.put())) ||
        FAILED(GetRunningObjectTable(0, table.put())) || table->IsRunning(moniker.get()) != S_OK) {
        m_previousValid = FALSE;
        return FALSE;
    }
    if (presenceOnly)
        return TRUE;
    corvane::ComPtr<IUnknown> running;
    corvane::ComPtr<IDispatch> peer;
    if (FAILED(table->GetObject(moniker.get(), running.put())) ||
        FAILED(running->QueryInterface(IID_IVexelSrv, peer.putVoid())))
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
