// The inkmarks of one document: each registers itself in the running object table under an item moniker of
// the document's names and its identifier; a new inkmark collects the identifiers of those already there,
// and a renamed document has every inkmark register again under the new names.
#include "corvane/base/clock.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "item_monikers.h"
#include "vexel_ctrl.h"

namespace {

// Has another inkmark register again under new names.
BOOL InvokeUpdateItemMoniker(IDispatch* peer, IUnknown* object, const CString& application,
                             const CString& name) {
    if (!peer || !object)
        return FALSE;
    CVexelDriver driver;
    driver.AttachDispatch(peer, FALSE);
    const BOOL result = driver.UpdateItemMoniker(application, name, object);
    driver.DetachDispatch();
    return result;
}

} // namespace

// ---- another inkmark's members
// ------------------------------------------------------------------------------

BOOL CVexelDriver::GetIsValid() {
    return InvokeForBool(dispidIsValid, DISPATCH_PROPERTYGET, {});
}

BOOL CVexelDriver::UpdateItemMoniker(const CString& application, const CString& object,
                                     IUnknown* objectToRegister) {
    return AskPeerToRegister(m_lpDispatch, dispidUpdateItemMoniker, application, object, objectToRegister);
}

BOOL CVexelDriver::IsFullObjects() {
    return InvokeForBool(dispidIsFullObjects, DISPATCH_METHOD, {});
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
    m_containerApplication.Empty();
    m_containerObject.Empty();
    m_containerApplication = application ? CString(application) : CString();
    m_containerObject = object ? CString(object) : CString();
    m_signature.SetHostNames(m_containerApplication, m_containerObject);

    if (m_bRegistered) {
        if (m_containerApplication != previousApplication || m_containerObject != previousObject)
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
    if (!m_signature.GetLastObjectID(&id))
        return FALSE;
    corvane::ComPtr<IMoniker> moniker;
    if (FAILED(CreateInkmarkItemMoniker(application, object, id, moniker.put())))
        return FALSE;
    corvane::ComPtr<IRunningObjectTable> table;
    if (FAILED(GetRunningObjectTable(0, table.put())))
        return FALSE;
    DWORD cookie = 0;
    if (FAILED(table->Register(0, objectToRegister, moniker.get(), &cookie)))
        return FALSE;
    m_dwRotCookie = cookie;
    if (IMoniker* old = std::exchange(m_pRegisteredMoniker, moniker.detach()))
        old->Release();
    return TRUE;
}

void CVexelCtrl::RevokeItemMoniker() {
    if (!m_pRegisteredMoniker)
        return;
    if (m_dwRotCookie) {
        corvane::ComPtr<IRunningObjectTable> table;
        if (SUCCEEDED(GetRunningObjectTable(0, table.put())))
            table->Revoke(m_dwRotCookie);
        m_dwRotCookie = 0;
    }
    std::exchange(m_pRegisteredMoniker, nullptr)->Release();
}

// ---- the other inkmarks -----------------------------------------------------------------------------------

BOOL CVexelCtrl::IsPeerMonikerName(const CString& displayName, const CString& application,
                                   const CString& object) {
    return IsInkmarkPeerName(displayName, application, object);
}

BOOL CVexelCtrl::ScanRunningInstances(BOOL collect, const CString& application, const CString& object) {
    m_bPeersComplete = TRUE;
    BOOL result = TRUE;
    const BOOL walked = ForEachInkmarkPeer(
        kVexelProgId, DIID__DVexel, application, object, [&](IDispatch* peer, IUnknown* running, DWORD id) {
            if (!collect) {
                InvokeUpdateItemMoniker(peer, running, m_containerApplication, m_containerObject);
                return TRUE;
            }
            BOOL continueScan = TRUE;
            CollectPeerObject(peer, &continueScan, id);
            result = continueScan;
            return continueScan;
        });
    // A scan that could not look vouches for no earlier inkmark.
    if (!walked)
        m_bPeersComplete = FALSE;
    return walked && result;
}

BOOL CVexelCtrl::CollectPeerObject(IDispatch* peer, BOOL* continueScan, DWORD peerId) {
    *continueScan = TRUE;
    if (!peer || !peerId)
        return FALSE;
    // An inkmark that came after this one is none of its earlier inkmarks: the own identifier stays the
    // largest of the list, and two unsigned inkmarks do not wait for each other.
    if (m_dwOwnObjectId && peerId > m_dwOwnObjectId)
        return TRUE;
    if (peerId != m_dwOwnObjectId) {
        if (m_bPeersComplete) {
            CVexelDriver driver;
            driver.AttachDispatch(peer, FALSE);
            m_bPeersComplete = driver.IsFullObjects();
            driver.DetachDispatch();
        }
        if (!m_signature.AddObjectID(peerId)) {
            *continueScan = FALSE;
            return FALSE;
        }
    }
    return TRUE;
}

void CVexelCtrl::RefreshPeerObjects() {
    if (!m_signature.GetLastObjectID(&m_dwOwnObjectId) || !m_dwOwnObjectId)
        return;
    m_signature.RemoveAllObjectIDs();
    if (ScanRunningInstances(TRUE, m_containerApplication, m_containerObject))
        m_signature.AddObjectID(m_dwOwnObjectId);
}
