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
    const BOOL renamed =
        TakeContainerNames(application, document, m_containerApplication, m_containerDocument);
    m_holder.SetHostNames(m_containerApplication, m_containerDocument);

    if (m_bHostNamesSeen) {
        if (renamed)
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
    IMoniker* moniker = nullptr;
    if (!m_holder.GetLastObjectID(&id) ||
        !RegisterInkmarkItem(application, document, id, object, m_dwRotCookie, moniker))
        return FALSE;
    SetRegisteredMoniker(moniker);
    return TRUE;
}

void CVexelSrvDoc::RevokeItemMoniker() {
    if (m_pRegisteredMoniker)
        RevokeInkmarkItem(m_dwRotCookie, m_pRegisteredMoniker);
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
    // Renaming tells each peer to register again under the current names; collecting goes on until adding
    // a peer's identifier fails.
    const BOOL walked = ForEachInkmarkPeer(
        kSrvDocProgId, IID_IVexelSrv, application, document,
        [this, mode](IDispatch* peer, IUnknown* running, DWORD id) -> BOOL {
            if (mode != 1) {
                AskPeerToRegister(peer, dispidSrvUpdateItemMoniker, m_containerApplication,
                                  m_containerDocument, running);
                return TRUE;
            }
            BOOL continueScan = TRUE;
            CollectPeerObject(peer, &continueScan, id);
            return continueScan;
        },
        m_bPeersListed);
    // A scan that could not look vouches for no earlier inkmark. One that a process left short (a stopped
    // one's objects are not listed) goes on: the object registers, and its first signing asks the user.
    if (!walked)
        m_bPeersComplete = FALSE;
    return walked;
}

BOOL CVexelSrvDoc::CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId) {
    // Checking "the one just before" an object that listed a later one would ask the object itself.
    return CollectInkmarkPeer(m_holder.m_inkmark, m_dwOwnObjectId, peer, dispidSrvIsFullObjects, peerId,
                              m_bPeersComplete, continueScan);
}

BOOL CVexelSrvDoc::RefreshPeerObjects() {
    return RefreshInkmarkPeers(m_holder.m_inkmark, m_dwOwnObjectId, [this] {
        return ScanRunningInstances(1, m_containerApplication, m_containerDocument);
    });
}
