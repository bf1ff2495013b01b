// The server document's automation: what the workbook's macros and the other inkmark objects ask of it.
#include "vexel_srv_doc.h"

#include "corvane/base/strings.h"
#include "corvane/com/memory.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "server_resources.h"

namespace {

using corvane::DispatchCall;
using corvane::DispatchMember;

// Automation callers may read a property with the get flag, the method flag or both together, so
// the read mask admits the two.
constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
constexpr WORD kGetOrIgnoredPut = kGet | DISPATCH_PROPERTYPUT;

// A caller that discards the value passes no result, and then nothing is written. Any nonzero BOOL
// becomes VARIANT_TRUE, which is -1 and not 1, as automation expects.
void setBool(DispatchCall& call, BOOL value) {
    if (VARIANT* result = call.result()) {
        result->vt = VT_BOOL;
        result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

// A property whose put is accepted and changes nothing.
bool ignoredPut(DispatchCall& call) {
    return call.flags() & DISPATCH_PROPERTYPUT;
}

} // namespace

// Peers call some of these members by number, as IsValidEarlierObject does with
// dispidSrvVerifyDoc, so the numbers are a contract between server processes and not just an
// index. The table is built on the first call and shared by all documents of the process.
const corvane::DispatchTable<CVexelSrvDoc>& SrvDocMembers() {
    static constexpr DispatchMember<CVexelSrvDoc> members[] = {
        {"IsVer", 1, kGetOrIgnoredPut, &CVexelSrvDoc::IsVer},
        {"IsSelected", 2, kGetOrIgnoredPut, &CVexelSrvDoc::IsSelected},
        {"ObjectID", 3, kGetOrIgnoredPut, &CVexelSrvDoc::ObjectID},
        {"SetSelectedCells", 4, DISPATCH_METHOD, &CVexelSrvDoc::SetSelectedCells},
        {"SetCells", 5, DISPATCH_METHOD, &CVexelSrvDoc::SetCells},
        {"GetSelectedCells", 6, DISPATCH_METHOD, &CVexelSrvDoc::GetSelectedCells},
        {"GetObjectCells", 7, DISPATCH_METHOD, &CVexelSrvDoc::GetObjectCells},
        {"VerifyObject", 8, DISPATCH_METHOD, &CVexelSrvDoc::VerifyObject},
        {"SetUnsignedState", 9, DISPATCH_METHOD, &CVexelSrvDoc::SetUnsignedState},
        {"UpdateItemMoniker", dispidSrvUpdateItemMoniker, DISPATCH_METHOD,
         &CVexelSrvDoc::UpdateItemMonikerMember},
        {"IsFullObjects", dispidSrvIsFullObjects, DISPATCH_METHOD, &CVexelSrvDoc::IsFullObjects},
        {"VerifyDoc", dispidSrvVerifyDoc, DISPATCH_METHOD, &CVexelSrvDoc::VerifyDoc},
    };
    static const corvane::DispatchTable<CVexelSrvDoc> table(members);
    return table;
}

CVexelSrvDoc::CVexelSrvDoc() {
    m_holder.SetOwner(this);
    // A failure is kept as a null pointer: the document still works, but LoadStoredState and
    // SaveStoredState then return E_FAIL, and the destructor gives nothing back.
    if (FAILED(GetSignatureStorage(&m_pSignatureStorage)))
        m_pSignatureStorage = nullptr;
    ExchangeDisplayMode(FALSE);
}

CVexelSrvDoc::~CVexelSrvDoc() {
    // The running object table entry goes first, so that peers scanning it no longer find a
    // document that is being destroyed.
    RevokeItemMoniker();
    // The engine keeps one shared storage object and forgets it only when it is given back its own way.
    if (m_pSignatureStorage)
        ReleaseSignatureStorage();
}

// Reads the records from the container's storage, then moves them into the holder.
// XSrvPersistStorage::Load ignores the result, so a failure here does not stop the framework's own
// load.
HRESULT CVexelSrvDoc::LoadStoredState(IStorage* storage) {
    if (!m_pSignatureStorage)
        return E_FAIL;
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_ISTORAGE_EMBEDDED;
    medium.pstg = storage;
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    HRESULT hr = m_pSignatureStorage->LoadData(&medium, &records, &count);
    if (SUCCEEDED(hr)) {
        DWORD index = 0;
        // The last argument gives the direction: TRUE takes the records into the holder, FALSE in
        // SaveStoredState fills them from it.
        hr = SaveHolderState(m_holder, records, &index, count, TRUE);
    }
    FreeSignDataRecords(records, count);
    // Called for its side effect: the inkmark just loaded may carry the show option, which forces
    // the display mode to 3.
    GetDisplayMode();
    return hr;
}

HRESULT CVexelSrvDoc::SaveStoredState(IStorage* storage) {
    if (!m_pSignatureStorage)
        return E_FAIL;
    // The holder's record and the inkmark's nine, one more for an X509 signer's list and one for the
    // workbook's inkmark identifiers when there are any. An object with no inkmark yet has no inkmark
    // records to write (the engine refuses them): its own record alone keeps its range and option.
    const ULONG count =
        !m_holder.m_loaded ? 1 : 10 + (m_holder.IsX509Signer() ? 1 : 0) + (m_holder.HasObjectIDs() ? 1 : 0);
    // With an X509 signer and stored identifiers the count is 10 + 1 + 1 = 12; with no inkmark
    // loaded it is 1. The count has to agree with what SaveHolderState writes.
    auto* records = static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(count * sizeof(RAW_SIGNDATA)));
    if (!records)
        return E_FAIL;
    // Every record is emptied before filling, so that if SaveHolderState stops halfway the release
    // below meets null pointers and not uninitialised memory.
    for (ULONG i = 0; i < count; ++i)
        records[i] = RAW_SIGNDATA{0, nullptr, 0};
    DWORD index = 0;
    HRESULT hr = SaveHolderState(m_holder, records, &index, count, FALSE);
    if (SUCCEEDED(hr)) {
        AMBRSTGMEDIUM medium{};
        medium.ambr_tymed = AMBR_TYMED_ISTORAGE;
        medium.pstg = storage;
        hr = m_pSignatureStorage->SaveData(&medium, records, count);
    }
    FreeSignDataRecords(records, count);
    return hr;
}

// More than a getter: while the inkmark's show option is on, it overwrites the stored mode with 3,
// and the earlier value is not kept.
int CVexelSrvDoc::GetDisplayMode() {
    if (m_holder.m_inkmark.GetShowOption())
        m_displayMode = 3;
    return m_displayMode;
}

int CVexelSrvDoc::ExchangeDisplayMode(BOOL save) {
    // The show option outranks the registry both ways: nothing is read, and the forced 3 is not
    // written over the user's saved choice.
    if (m_holder.m_inkmark.GetShowOption()) {
        m_displayMode = 3;
        return 1;
    }
    HKEY key = nullptr;
    if (!OpenProductRegistryKey(&key))
        return 0;
    // The subkey and its one value share the name.
    const std::string name = corvane::loadString(IDS_DISPLAY_OPTIONS_KEY);
    if (!CreateSubkey(&key, name.c_str())) {
        RegCloseKey(key);
        return 0;
    }
    int result = 1;
    if (save) {
        const DWORD mode = DWORD(m_displayMode);
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                           sizeof mode) != ERROR_SUCCESS)
            result = 0;
    } else {
        DWORD mode = 0;
        // The size limits the read to four bytes, so a longer value fails with an error; the type
        // check then rejects a value that fits but is not a DWORD.
        DWORD size = sizeof mode;
        DWORD type = 0;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&mode), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD) {
            m_displayMode = int(mode);
        } else {
            // The same mode that CSignature::Draw uses when it has no document. The 0 returned
            // tells that it was not read from the registry.
            m_displayMode = 2;
            result = 0;
        }
    }
    RegCloseKey(key);
    return result;
}

// The document's own objects are matched before the base class is asked; otherwise the framework's
// versions would answer and skip the Excel check, the verbs and the stored state.
IUnknown* CVexelSrvDoc::GetInterface(REFIID riid) {
    if (riid == IID_IVexelSrv || riid == IID_IDispatch)
        return &m_xDispatch;
    if (riid == IID_IOleObject)
        return &m_xSrvOleObject;
    if (riid == IID_IPersistStorage)
        return &m_xSrvPersistStorage;
    return COleServerDoc::GetInterface(riid);
}

HRESULT CVexelSrvDoc::IsVer(DispatchCall& call) {
    // Reports the last known state without verifying again. An inkmark verified through the
    // verify-only verb is in kStateVerifiedInItself and so reads as False.
    if (!ignoredPut(call))
        setBool(call, m_holder.GetState() == CSignature::kStateVerified);
    return S_OK;
}

HRESULT CVexelSrvDoc::IsSelected(DispatchCall& call) {
    if (!ignoredPut(call))
        setBool(call, m_holder.m_rangeMode);
    return S_OK;
}

HRESULT CVexelSrvDoc::ObjectID(DispatchCall& call) {
    if (ignoredPut(call))
        return S_OK;
    DWORD id = 0;
    // Zero stands for no identifier yet, as it does in OnHostNamesChanged.
    if (!m_holder.GetLastObjectID(&id))
        id = 0;
    if (VARIANT* result = call.result()) {
        result->vt = VT_I4;
        result->lVal = LONG(id);
    }
    return S_OK;
}

HRESULT CVexelSrvDoc::SetSelectedCells(DispatchCall& call) {
    // Only a range object is taken; any other value (a number, a text) is refused without a change.
    corvane::Variant range;
    const HRESULT hr = call.argument(0, VT_DISPATCH, *range.get());
    // Only a missing argument is an error to the caller. A value of the wrong type gives S_OK with
    // False, whereas SetCells returns the conversion error.
    if (hr == DISP_E_PARAMNOTFOUND)
        return hr;
    setBool(call, SUCCEEDED(hr) && range->pdispVal && m_holder.SetCells(range->pdispVal));
    return S_OK;
}

HRESULT CVexelSrvDoc::SetCells(DispatchCall& call) {
    corvane::Variant range;
    if (HRESULT hr = call.argument(0, VT_DISPATCH, *range.get()); FAILED(hr))
        return hr;
    setBool(call, range->pdispVal && m_holder.SetCells(range->pdispVal));
    return S_OK;
}

// The caller owns the reference returned and must either hand it to the result or release it.
IDispatch* CVexelSrvDoc::StoredRange() {
    return m_holder.GetSelectedRange();
}

HRESULT CVexelSrvDoc::GetSelectedCells(DispatchCall& call) {
    IDispatch* range = StoredRange();
    if (VARIANT* result = call.result()) {
        if (range) {
            // The reference passes to the caller with the result, so it is not released on this
            // path.
            result->vt = VT_DISPATCH;
            result->pdispVal = range;
            return S_OK;
        }
        result->vt = VT_EMPTY;
    }
    if (range)
        range->Release();
    return S_OK;
}

HRESULT CVexelSrvDoc::GetObjectCells(DispatchCall& call) {
    IDispatch* range = StoredRange();
    if (VARIANT* result = call.result()) {
        // With no stored range this gives an object variant holding null, where GetSelectedCells
        // gives an empty variant.
        result->vt = VT_DISPATCH;
        result->pdispVal = range;
        return S_OK;
    }
    if (range)
        range->Release();
    return S_OK;
}

HRESULT CVexelSrvDoc::SetUnsignedState(DispatchCall&) {
    m_holder.SetUnsigned();
    return S_OK;
}

HRESULT CVexelSrvDoc::VerifyObject(DispatchCall& call) {
    // Must come before VerifyDocument, which may go on to sign: the first signing relies on the
    // identifier list and flags refreshed here.
    RefreshPeers();
    setBool(call, m_holder.VerifyDocument(nullptr, TRUE, FALSE));
    return S_OK;
}

HRESULT CVexelSrvDoc::VerifyDoc(DispatchCall& call) {
    corvane::Variant flag;
    if (HRESULT hr = call.argument(0, VT_I4, *flag.get()); FAILED(hr))
        return hr;
    // A peer asks with 0: verify only, offering nothing; a macro asks with 1.
    if (flag->lVal)
        RefreshPeers();
    // With 0 an unsigned object answers False at once, with no dialog. A signed one also checks
    // its earlier inkmarks, so the question can travel down the chain: the third object asks the
    // second, which asks the first.
    setBool(call, m_holder.VerifyDocument(nullptr, flag->lVal != 0, FALSE));
    return S_OK;
}

// ---- the members the workbook's other inkmark objects call

HRESULT CVexelSrvDoc::UpdateItemMonikerMember(DispatchCall& call) {
    corvane::Variant application, document, object;
    if (HRESULT hr = call.argument(0, VT_BSTR, *application.get()); FAILED(hr))
        return hr;
    if (HRESULT hr = call.argument(1, VT_BSTR, *document.get()); FAILED(hr))
        return hr;
    if (HRESULT hr = call.argument(2, VT_UNKNOWN, *object.get()); FAILED(hr))
        return hr;
    // The peer supplies the new names and the running object, but the identifier registered is
    // this document's own. A failed registration is reported as False, not as an error.
    setBool(call, UpdateItemMoniker(CString(static_cast<LPCWSTR>(application->bstrVal)),
                                    CString(static_cast<LPCWSTR>(document->bstrVal)), object->punkVal));
    return S_OK;
}

HRESULT CVexelSrvDoc::IsFullObjects(DispatchCall& call) {
    // An object not yet signed vouches for nothing; a signed one for its earlier inkmarks still running.
    setBool(call, m_holder.IsFirstSigning() ? FALSE : m_holder.CheckPreviousInkmarks(TRUE));
    return S_OK;
}

HRESULT CVexelSrvDoc::XDispatch::GetTypeInfoCount(UINT* count) {
    // A count of zero tells clients that there is no type information, so they have to work
    // through GetIDsOfNames and Invoke.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CVexelSrvDoc::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT CVexelSrvDoc::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return SrvDocMembers().getIDsOfNames(names, count, ids);
}

HRESULT CVexelSrvDoc::XDispatch::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO*, UINT* argumentError) {
    // The exception record is left unfilled, so a failing member reaches the caller only as its
    // HRESULT.
    return SrvDocMembers().invoke(m_owner, member, flags, params, result, argumentError);
}
