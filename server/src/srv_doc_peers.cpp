// The inkmark objects of one workbook, each in a server process of its own, find each other through the
// running object table: each registers an item moniker of the workbook's names and its identifier, lists
// the identifiers of those running before it, and a renamed workbook has them all register again.
#include "corvane/base/clock.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "item_monikers.h"
#include "vexel_srv_doc.h"

#include <utility>

HRESULT CVexelSrvDoc::OnHostNamesChanged(LPCOLESTR application, LPCOLESTR document, IUnknown* object) {
    const CString previousApplication = m_containerApplication;
    const CString previousDocument = m_containerDocument;
    m_containerApplication.Empty();
    m_containerDocument.Empty();
    m_containerApplication = application ? CString(application) : CString();
    m_containerDocument = document ? CString(document) : CString();
    m_holder.SetHostNames(m_containerApplication, m_containerDocument);

    if (m_bHostNamesSeen) {
        if (m_containerApplication != previousApplication || m_containerDocument != previousDocument)
            ScanRunningInstances(0, previousApplication, previousDocument);
        return S_OK;
    }
    m_bHostNamesSeen = TRUE;
    // An object that already has its identifier (one loaded from the workbook) keeps it and registers with
    // it; a new one takes the time, raised past any running peer's made in the same second.
    DWORD id = 0;
    if (!m_holder.GetLastObjectID(&id) || !id) {
        if (!ScanRunningInstances(1, m_containerApplication, m_containerDocument))
            return S_OK;
        id = FreeInkmarkIdentifier(m_holder.m_inkmark, corvane::storedTimeNow());
        if (!m_holder.AddObjectID(id))
            return S_OK;
    }
    UpdateItemMoniker(m_containerApplication, m_containerDocument, object);
    return S_OK;
}

BOOL CVexelSrvDoc::UpdateItemMoniker(const CString& application, const CString& document, IUnknown* object) {
    RevokeItemMoniker();
    DWORD id = 0;
    if (!m_holder.GetLastObjectID(&id))
        return FALSE;
    corvane::ComPtr<IMoniker> moniker;
    if (FAILED(CreateInkmarkItemMoniker(application, document, id, moniker.put())))
        return FALSE;
    corvane::ComPtr<IRunningObjectTable> table;
    if (FAILED(GetRunningObjectTable(0, table.put())) ||
        FAILED(table->Register(0, object, moniker.get(), &m_dwRotCookie))) {
        m_dwRotCookie = 0;
        return FALSE;
    }
    SetRegisteredMoniker(moniker.detach());
    return TRUE;
}

void CVexelSrvDoc::RevokeItemMoniker() {
    if (!m_pRegisteredMoniker)
        return;
    if (m_dwRotCookie) {
        corvane::ComPtr<IRunningObjectTable> table;
        if (SUCCEEDED(GetRunningObjectTable(0, table.put())))
            table->Revoke(m_dwRotCookie);
        m_dwRotCookie = 0;
    }
    SetRegisteredMoniker(nullptr);
}

void CVexelSrvDoc::SetRegisteredMoniker(IMoniker* moniker) {
    if (IMoniker* previous = std::exchange(m_pRegisteredMoniker, moniker))
        previous->Release();
}

BOOL CVexelSrvDoc::IsPeerMonikerName(const CString& displayName, const CString& application,
                                     const CString& document) {
    return IsInkmarkPeerName(displayName, application, document);
}

BOOL CVexelSrvDoc::ScanRunningInstances(int mode, const CString& application, const CString& document) {
    m_bPeersComplete = TRUE;
    BOOL result = TRUE;
    const BOOL walked =
        ForEachInkmarkPeer(kSrvDocProgId, IID_IVexelSrv, application, document,
                           [&](IDispatch* peer, IUnknown* object, DWORD id) {
                               if (mode == 0) {
                                   AskPeerToRegister(peer, dispidSrvUpdateItemMoniker, m_containerApplication,
                                                     m_containerDocument, object);
                                   return TRUE;
                               }
                               BOOL continueScan = TRUE;
                               CollectPeerObject(peer, &continueScan, id);
                               result = continueScan;
                               return continueScan;
                           });
    return walked && result;
}

BOOL CVexelSrvDoc::CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId) {
    *continueScan = TRUE;
    if (!peer || !peerId)
        return FALSE;
    // An object made after this one is none of its earlier inkmarks: the own identifier stays the largest
    // of the list (else checking "the one just before" would ask this object itself, without end).
    if (m_dwOwnObjectId && peerId > m_dwOwnObjectId)
        return TRUE;
    if (peerId == m_dwOwnObjectId)
        return TRUE;
    if (m_bPeersComplete) {
        COleDispatchDriver driver;
        driver.AttachDispatch(peer, FALSE);
        m_bPeersComplete = driver.InvokeForBool(dispidSrvIsFullObjects, DISPATCH_METHOD, {});
        driver.DetachDispatch();
    }
    if (!m_holder.AddObjectID(peerId)) {
        *continueScan = FALSE;
        return FALSE;
    }
    return TRUE;
}

BOOL CVexelSrvDoc::RefreshPeerObjects() {
    m_dwOwnObjectId = 0;
    if (!m_holder.GetLastObjectID(&m_dwOwnObjectId) || !m_dwOwnObjectId)
        return FALSE;
    m_holder.RemoveAllObjectIDs();
    const BOOL scanned = ScanRunningInstances(1, m_containerApplication, m_containerDocument);
    // A scan that could not look vouches for no earlier inkmark, and never costs the object its own
    // identifier.
    if (!scanned)
        m_bPeersComplete = FALSE;
    m_holder.AddObjectID(m_dwOwnObjectId);
    return scanned;
}
