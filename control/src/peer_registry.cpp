// The inkmarks of one document: each registers itself in the running object table under an item moniker of
// the document's names and its identifier; a new inkmark collects the identifiers of those already there,
// and a renamed document has every inkmark register again under the new names.
#include "corvane/base/clock.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "item_monikers.h"
#include "vexel_ctrl.h"

// ---- another inkmark's members
// ------------------------------------------------------------------------------

BOOL CVexelDriver::GetIsValid() {
    return InvokeForBool(dispidIsValid, DISPATCH_PROPERTYGET, {});
}

BOOL CVexelDriver::VerifyDoc(LONG forceSign, LONG window) {
    const corvane::Variant force(forceSign), owner(window);
    const VARIANT arguments[] = {*force.get(), *owner.get()};
    return InvokeForBool(dispidVerifyDoc, DISPATCH_METHOD, arguments);
}

// ---- this inkmark's registration --------------------------------------------------------------------------

void CVexelCtrl::OnHostNamesChanged(LPCOLESTR application, LPCOLESTR object, IUnknown* objectToRegister) {
    const CString previousApplication = m_containerApplication;
    const CString previousObject = m_containerObject;
    const BOOL renamed = TakeContainerNames(application, object, m_containerApplication, m_containerObject);
    m_signature.SetHostNames(m_containerApplication, m_containerObject);

    if (m_bRegistered) {
        if (renamed)
            ScanRunningInstances(FALSE, previousApplication, previousObject);
        return;
    }

    DWORD id = 0;
    bool collect = true;
    if (m_signature.IsLoaded()) {
        id = m_signature.TakeFileLoadedFlag();
        if (!id) {
            // An inkmark that already has its identifier neither collects nor adds.
            if (!m_signature.GetLastObjectID(&id) || !id)
                return;
            collect = false;
        }
    } else {
        id = corvane::storedTimeNow();
    }
    if (collect) {
        if (!ScanRunningInstances(TRUE, m_containerApplication, m_containerObject))
            return;
        // An identifier a running inkmark of the document already has (one made in the same second) is
        // raised until it is free: the inkmark's own must be new and the largest.
        id = FreeInkmarkIdentifier(m_signature.Inkmark(), id);
        if (!m_signature.AddObjectID(id))
            return;
    }
    if (!UpdateItemMoniker(m_containerApplication, m_containerObject, objectToRegister))
        return;
    m_bRegistered = TRUE;
    m_signature.SetPreviousValid(m_bPeersComplete);
    m_signature.SignIfPending();
    ForceDisplayModeWhenOwnerChose();
}

// FALSE when nothing could be registered, so that the container's next names try again.
BOOL CVexelCtrl::UpdateItemMoniker(const CString& application, const CString& object,
                                   IUnknown* objectToRegister) {
    RevokeItemMoniker();
    DWORD id = 0;
    return m_signature.GetLastObjectID(&id) && RegisterInkmarkItem(application, object, id, objectToRegister,
                                                                   m_dwRotCookie, m_pRegisteredMoniker);
}

void CVexelCtrl::RevokeItemMoniker() {
    if (m_pRegisteredMoniker)
        RevokeInkmarkItem(m_dwRotCookie, m_pRegisteredMoniker);
}

// ---- the other inkmarks -----------------------------------------------------------------------------------

BOOL CVexelCtrl::IsPeerMonikerName(const CString& displayName, const CString& application,
                                   const CString& object) {
    return IsInkmarkPeerName(displayName, application, object);
}

BOOL CVexelCtrl::ScanRunningInstances(BOOL collect, const CString& application, const CString& object) {
    m_bPeersComplete = TRUE;
    // Renaming tells each peer to register again under the current names; collecting goes on until adding
    // a peer's identifier fails.
    BOOL listedAll = FALSE;
    const BOOL walked = ForEachInkmarkPeer(
        kVexelProgId, DIID__DVexel, application, object,
        [this, collect](IDispatch* peer, IUnknown* running, DWORD id) -> BOOL {
            if (!collect) {
                AskPeerToRegister(peer, dispidUpdateItemMoniker, m_containerApplication, m_containerObject,
                                  running);
                return TRUE;
            }
            BOOL continueScan = TRUE;
            CollectPeerObject(peer, &continueScan, id);
            return continueScan;
        },
        listedAll);
    // A scan that could not look vouches for no earlier inkmark. One that other processes left short still
    // vouches for the document's: its inkmarks run in the container's own process, whose part of the table
    // is always read whole, so a stopped process elsewhere stops neither registering nor signing.
    if (!walked)
        m_bPeersComplete = FALSE;
    return walked;
}

BOOL CVexelCtrl::CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId) {
    return CollectInkmarkPeer(m_signature.Inkmark(), m_dwOwnObjectId, peer, dispidIsFullObjects, peerId,
                              m_bPeersComplete, continueScan);
}

void CVexelCtrl::RefreshPeerObjects() {
    RefreshInkmarkPeers(m_signature.Inkmark(), m_dwOwnObjectId, [this] {
        return ScanRunningInstances(TRUE, m_containerApplication, m_containerObject);
    });
}
