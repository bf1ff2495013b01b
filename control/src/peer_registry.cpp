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

// The last eight characters of a display name read as hexadecimal; 0 when they are not.
DWORD peerIdentifier(const CString& displayName) {
    if (displayName.GetLength() < 8)
        return 0;
    DWORD id = 0;
    for (int i = displayName.GetLength() - 8; i < displayName.GetLength(); ++i) {
        const char c = displayName[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return 0;
        id = id * 16 + DWORD(digit);
    }
    return id;
}

corvane::Variant textVariant(const CString& text) {
    return corvane::Variant(corvane::toWide(text).c_str());
}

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
    const corvane::Variant applicationText = textVariant(application), objectText = textVariant(object);
    corvane::Variant unknown;
    unknown->vt = VT_UNKNOWN;
    unknown->punkVal = objectToRegister;
    if (objectToRegister)
        objectToRegister->AddRef();
    const VARIANT arguments[] = {*applicationText.get(), *objectText.get(), *unknown.get()};
    return InvokeForBool(dispidUpdateItemMoniker, DISPATCH_METHOD, arguments);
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
        while (m_signature.HasObjectID(id))
            ++id;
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
    // "!", the prefix, and 14 more: ".Corva" and eight hexadecimal digits.
    const CString prefix = application + "." + object;
    return displayName.GetLength() == prefix.GetLength() + 15 &&
           displayName.str().compare(1, size_t(prefix.GetLength()), prefix.str()) == 0;
}

BOOL CVexelCtrl::ScanRunningInstances(BOOL collect, const CString& application, const CString& object) {
    m_bPeersComplete = TRUE;
    CLSID control{};
    if (FAILED(CLSIDFromProgID(corvane::ansiToWide(kVexelProgId).c_str(), &control)))
        return FALSE;
    corvane::ComPtr<IRunningObjectTable> table;
    corvane::ComPtr<IEnumMoniker> running;
    if (FAILED(GetRunningObjectTable(0, table.put())) || FAILED(table->EnumRunning(running.put()))) {
        m_bPeersComplete = FALSE;
        return FALSE;
    }
    BOOL result = TRUE;
    BOOL continueScan = TRUE;
    while (continueScan) {
        corvane::ComPtr<IMoniker> moniker;
        if (running->Next(1, moniker.put(), nullptr) != S_OK)
            break;
        corvane::ComPtr<IBindCtx> context;
        if (FAILED(CreateBindCtx(0, context.put())))
            break;
        LPOLESTR wideName = nullptr;
        if (FAILED(moniker->GetDisplayName(context.get(), nullptr, &wideName)))
            continue;
        const CString displayName(static_cast<LPCWSTR>(wideName));
        CoTaskMemFree(wideName);
        if (!IsPeerMonikerName(displayName, application, object))
            continue;
        corvane::ComPtr<IUnknown> peer;
        corvane::ComPtr<IPersist> persist;
        CLSID peerClass{};
        if (FAILED(table->GetObject(moniker.get(), peer.put())) || FAILED(peer.as(persist)) ||
            FAILED(persist->GetClassID(&peerClass)) || peerClass != control)
            continue;
        const DWORD peerId = peerIdentifier(displayName);
        corvane::ComPtr<IDispatch> dispatch;
        if (FAILED(peer->QueryInterface(DIID__DVexel, dispatch.putVoid())))
            continue;
        if (collect) {
            CollectPeerObject(dispatch.get(), &continueScan, peerId);
            result = continueScan;
        } else {
            InvokeUpdateItemMoniker(dispatch.get(), peer.get(), m_containerApplication, m_containerObject);
        }
    }
    return result;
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
