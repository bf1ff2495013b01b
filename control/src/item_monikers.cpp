/*
 * Lets the inkmarks of one document find each other through the COM running object table. Each is
 * registered under an item moniker built from application, document and identifier, and a scan
 * recognizes its peers by that name and then by class. The scan hands peers to a visitor, which
 * can collect the earlier identifiers into the inkmark's own list. That list later drives the
 * check that the earlier inkmarks are still running and that the nearest one is valid. Both sides
 * depend on the same name layout, so building and parsing must change together.
 */
#include "item_monikers.h"

#include "corvane/base/hex.h"
#include "corvane/base/text.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/ole/dispatch_driver.h"

#include <cstdio>
#include <utility>

// Uppercase hexadecimal without padding: 0x1234ABCD gives "Corva1234ABCD". Identifiers from
// 0x10000000 up print the eight digits that IsInkmarkPeerName counts on. The longest name needs 14
// bytes with its terminator.
CString InkmarkItemName(DWORD id) {
    char name[16];
    std::snprintf(name, sizeof name, "Corva%X", unsigned(id));
    return CString(name);
}

CString InkmarkMonikerText(const CString& application, const CString& document, DWORD id) {
    return application + "." + document + "." + InkmarkItemName(id);
}

HRESULT CreateInkmarkItemMoniker(const CString& application, const CString& document, DWORD id,
                                 IMoniker** moniker) {
    const std::u16string item = corvane::toWide(InkmarkMonikerText(application, document, id));
    return CreateItemMoniker(u"!", item.c_str(), moniker);
}

// Stores the new names and returns TRUE if either differs from the old value, so repeating the
// same pair gives FALSE.
BOOL TakeContainerNames(LPCOLESTR newApplication, LPCOLESTR newDocument, CString& application,
                        CString& document) {
    const CString previousApplication = std::exchange(application, CString(newApplication));
    const CString previousDocument = std::exchange(document, CString(newDocument));
    return application != previousApplication || document != previousDocument;
}

// The cookie and moniker are written only on success, and earlier values are overwritten without
// being released, so an existing registration must be revoked first. Flag 0 makes the registration
// weak: the table does not keep the object alive.
BOOL RegisterInkmarkItem(const CString& application, const CString& document, DWORD id, IUnknown* object,
                         DWORD& cookie, IMoniker*& moniker) {
    corvane::ComPtr<IMoniker> made;
    corvane::ComPtr<IRunningObjectTable> table;
    DWORD registered = 0;
    if (FAILED(CreateInkmarkItemMoniker(application, document, id, made.put())) ||
        FAILED(GetRunningObjectTable(0, table.put())) ||
        FAILED(table->Register(0, object, made.get(), &registered)))
        return FALSE;
    cookie = registered;
    moniker = made.detach();
    return TRUE;
}

// Can be called repeatedly, since both values are cleared. The cookie is dropped even if the table
// can't be reached.
void RevokeInkmarkItem(DWORD& cookie, IMoniker*& moniker) {
    if (cookie) {
        corvane::ComPtr<IRunningObjectTable> table;
        if (SUCCEEDED(GetRunningObjectTable(0, table.put())))
            table->Revoke(cookie);
        cookie = 0;
    }
    if (moniker)
        std::exchange(moniker, nullptr)->Release();
}

BOOL IsInkmarkPeerName(const CString& displayName, const CString& application, const CString& document) {
    // "!", the prefix, and 14 more: ".Corva" and eight hexadecimal digits.
    const CString prefix = application + "." + document;
    // For "App" and "Doc" the prefix has 7 characters, so "!App.Doc.Corva1234ABCD" must have 22.
    // Testing the length first also keeps the comparison from position 1 within the string.
    return displayName.GetLength() == prefix.GetLength() + 15 &&
           displayName.str().compare(1, size_t(prefix.GetLength()), prefix.str()) == 0;
}

// Reads the last eight characters as hexadecimal, which exactly fills a DWORD. Zero means no
// identifier: the name is too short or one of those characters is not a digit.
DWORD InkmarkPeerIdentifier(const CString& displayName) {
    if (displayName.GetLength() < 8)
        return 0;
    DWORD id = 0;
    for (int i = displayName.GetLength() - 8; i < displayName.GetLength(); ++i) {
        const int digit = corvane::hexDigitValue(static_cast<unsigned char>(displayName[i]));
        if (digit < 0)
            return 0;
        id = id * 16 + DWORD(digit);
    }
    return id;
}

// Keeps `id` if it lies above the last listed identifier or none can be read; otherwise takes the
// next number. With 0x10 listed, 0x10 becomes 0x11 and 0x12 stays.
DWORD FreeInkmarkIdentifier(CCryptData& inkmark, DWORD id) {
    DWORD largest = 0;
    if (!inkmark.GetLastSignID(&largest) || largest < id)
        return id;
    return largest + 1;
}

BOOL AskPeerToRegister(IDispatch* peer, DISPID member, const CString& application, const CString& document,
                       IUnknown* object) {
    const corvane::Variant applicationText(corvane::toWide(application).c_str());
    const corvane::Variant documentText(corvane::toWide(document).c_str());
    corvane::Variant unknown;
    unknown->vt = VT_UNKNOWN;
    unknown->punkVal = object;
    // The variant holds a reference of its own, apart from the caller's.
    if (object)
        object->AddRef();
    // These are plain structure copies that share the strings and pointer of the three variants
    // above, which must outlive the call.
    const VARIANT arguments[] = {*applicationText.get(), *documentText.get(), *unknown.get()};
    COleDispatchDriver driver;
    driver.AttachDispatch(peer, FALSE);
    const BOOL result = driver.InvokeForBool(member, DISPATCH_METHOD, arguments);
    driver.DetachDispatch();
    return result;
}

BOOL CollectInkmarkPeer(CCryptData& inkmark, DWORD ownId, IDispatch* peer, DISPID isFullObjects, DWORD peerId,
                        BOOL& peersComplete, BOOL* continueScan) {
    *continueScan = TRUE;
    // An unusable peer is reported as FALSE, but the scan goes on.
    if (!peer || !peerId)
        return FALSE;
    // Only earlier inkmarks belong in the list. With ownId 5, peer 3 is added while 5 and 9 are
    // passed over; with ownId 0 no peer is passed over.
    if (peerId == ownId || (ownId && peerId > ownId))
        return TRUE;
    // Once one peer answers FALSE the flag stays FALSE and later peers are not asked.
    if (peersComplete) {
        COleDispatchDriver driver;
        driver.AttachDispatch(peer, FALSE);
        peersComplete = driver.InvokeForBool(isFullObjects, DISPATCH_METHOD, {});
        driver.DetachDispatch();
    }
    // A failed add ends the scan, because the list would be incomplete.
    if (!inkmark.AddSignID(peerId)) {
        *continueScan = FALSE;
        return FALSE;
    }
    return TRUE;
}

BOOL RefreshInkmarkPeers(CCryptData& inkmark, DWORD& ownId, const std::function<BOOL()>& collectRunning) {
    // The own identifier has to be read before the list is cleared, since it comes from the
    // inkmark's last entry. It is added back after the scan, even a failed one, because
    // CheckEarlierInkmarks treats the final entry as the inkmark itself.
    ownId = 0;
    if (!inkmark.GetLastSignID(&ownId) || !ownId)
        return FALSE;
    inkmark.GetSignIdList()->RemoveAll();
    const BOOL scanned = collectRunning();
    inkmark.AddSignID(ownId);
    return scanned;
}

BOOL ForEachInkmarkPeer(const char* progId, REFIID dispatchIid, const CString& application,
                        const CString& document, const InkmarkPeerVisit& visit, BOOL& listedAll) {
    listedAll = FALSE;
    CLSID inkmarkClass{};
    if (FAILED(CLSIDFromProgID(corvane::ansiToWide(progId).c_str(), &inkmarkClass)))
        return FALSE;
    // A peer that does not answer in time is skipped rather than waited for; the list then lacks what it
    // runs.
    const corvane::LookupWaitsOnly scanning;
    corvane::ComPtr<IRunningObjectTable> table;
    corvane::ComPtr<IEnumMoniker> running;
    // Kept beyond the failure test because a success code other than S_OK still allows the scan
    // but leaves `listedAll` FALSE at the end.
    HRESULT listed = E_FAIL;
    if (FAILED(GetRunningObjectTable(0, table.put())) || FAILED(listed = table->EnumRunning(running.put())))
        return FALSE;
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
        // GetDisplayName allocates the string for the caller, so it is freed once copied, before
        // any of the later exits.
        CoTaskMemFree(wideName);
        if (!IsInkmarkPeerName(displayName, application, document))
            continue;
        corvane::ComPtr<IUnknown> object;
        corvane::ComPtr<IPersist> persist;
        CLSID peerClass{};
        // A matching name is not enough: the object must also report the class of `progId`. The
        // name test comes first so that unrelated objects are not fetched.
        if (FAILED(table->GetObject(moniker.get(), object.put())) || FAILED(object.as(persist)) ||
            FAILED(persist->GetClassID(&peerClass)) || peerClass != inkmarkClass)
            continue;
        corvane::ComPtr<IDispatch> peer;
        if (FAILED(object->QueryInterface(dispatchIid, peer.putVoid())))
            continue;
        // A visitor returning FALSE stops the loop and becomes the function's result.
        continueScan = visit(peer.get(), object.get(), InkmarkPeerIdentifier(displayName));
    }
    listedAll = listed == S_OK;
    return continueScan;
}

namespace {

// One earlier inkmark: running under its item moniker, and (unless only its presence counts) valid.
BOOL checkEarlierInkmark(const CString& application, const CString& document, DWORD id, BOOL presenceOnly,
                         BOOL& previousValid, const EarlierInkmarkValid& isValid) {
    corvane::ComPtr<IMoniker> moniker;
    corvane::ComPtr<IRunningObjectTable> table;
    const HRESULT found = FAILED(CreateInkmarkItemMoniker(application, document, id, moniker.put())) ||
                                  FAILED(GetRunningObjectTable(0, table.put()))
                              ? E_FAIL
                              : table->IsRunning(moniker.get());
    // IsRunning gives S_FALSE for an object that is not running, so the test is against S_OK
    // rather than for failure.
    if (found != S_OK) {
        // An inkmark whose process did not answer in time cannot be vouched for, but is not called deleted.
        if (found != RPC_E_TIMEOUT)
            previousValid = FALSE;
        return FALSE;
    }
    if (presenceOnly)
        return TRUE;
    corvane::ComPtr<IUnknown> running;
    // An inkmark that runs but is invalid fails the check without clearing `previousValid`, which
    // lets the caller tell invalid from missing.
    return SUCCEEDED(table->GetObject(moniker.get(), running.put())) && isValid(running.get());
}

} // namespace

BOOL CheckEarlierInkmarks(CCryptData& inkmark, const CString& application, const CString& document,
                          BOOL quick, BOOL& previousValid, const EarlierInkmarkValid& isValid) {
    previousValid = TRUE;
    const int count = int(inkmark.GetSignIdList()->GetCount());
    // The last entry is this inkmark and is skipped. With four entries, 0 and 1 need only run and
    // 2 is also validated unless `quick` is set; with none or one the check passes.
    for (int i = 0; i + 1 < count; ++i) {
        DWORD id = 0;
        if (!inkmark.GetSignIDAt(i, &id)) {
            previousValid = FALSE;
            return FALSE;
        }
        // Only the inkmark just before this one is asked whether it is valid; the others need only run.
        const BOOL presenceOnly = i < count - 2 ? TRUE : quick;
        if (!checkEarlierInkmark(application, document, id, presenceOnly, previousValid, isValid))
            return FALSE;
    }
    return TRUE;
}
