/*
 * Implements the certificate list that callers see, mostly by checking arguments and passing the
 * work on. The entries, the master and the X509 contexts live in one CCertList; the X509 and chain
 * helpers are built around it for a single call and dropped again. SetData and the import methods
 * fill the list, Verify picks the X509 or the suite's own rules for it, and SetTrusted records its
 * second entry, the editor, in the registry. Own chains need a loaded master and the order root,
 * editor, signer.
 */
#include "enum_certificate_object.h"

#include "chain_verifier.h"
#include "corvane/com/memory.h"
#include "corvane/services/common/task_bytes.h"
#include "corvane/services/results.h"
#include "field_access.h"
#include "list_format.h"
#include "trust_registry.h"
#include "x509_link.h"
#include "x509_list.h"

#include <cstring>

namespace corvane::services {

namespace {

// The list's own record of stored data: bytes and record in task memory, storage flags 1.
HRESULT handOutRecord(const std::vector<BYTE>& bytes, RAW_SIGNDATA** ppData) {
    // Both blocks are requested before either is tested. CoTaskMemFree accepts null, so one
    // cleanup covers a failure of either. For 300 bytes the caller gets a record of size 300 that
    // points to the copy, and has two blocks to free.
    auto* record = static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(sizeof(RAW_SIGNDATA)));
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
    if (!record || !copy) {
        CoTaskMemFree(record);
        CoTaskMemFree(copy);
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    *record = {ULONG(bytes.size()), copy, 1};
    *ppData = record;
    return S_OK;
}

// A field of the same name and type as `parent`'s, without a value (other types keep the parent's).
HRESULT addEmptyLike(ICertificate* child, const WCHAR* name, const FIELD_MEDIUM& parent) {
    // Zeroed first, so for the three listed types only the type is carried over: a number field
    // holding 7 in the parent becomes 0 in the child.
    FIELD_MEDIUM value{};
    value.field_type = parent.field_type;
    if (parent.field_type != FT_WCHAR && parent.field_type != FT_DWORD && parent.field_type != FT_LPBYTE)
        value = parent;
    return child->AddField(const_cast<WCHAR*>(name ? name : u""), &value);
}

} // namespace

// Loads a default master at once, so that an own chain can be verified without a call to
// LoadMemMaster. If that fails, so does the construction.
HRESULT CEnumCertificate::finalConstruct() {
    if (const HRESULT hr = FreeThreadedObject::finalConstruct(); FAILED(hr))
        return hr;
    return list_.loadMaster(AMBREL_MASTER);
}

HRESULT CEnumCertificate::SetTrusted() {
    // Null when the list has fewer than two entries.
    ICertificate* editor = list_.at(1);
    if (!editor)
        return E_UNEXPECTED;
    // A lookalike never takes the place of the editor registered under its id or name.
    TrustMatch match = TrustMatch::Different;
    // Only a conflict stops the registration. Other outcomes, such as a failed lookup, go on to
    // registerTrusted.
    if (const HRESULT hr = matchRegistered(editor, match); hr == AMBR_E_ISSUER_CONFLICT)
        return hr;
    return registerTrusted(editor);
}

// Writes one given certificate, which need not be in the list, or else the whole list. An empty
// list is refused, not written as an empty record.
HRESULT CEnumCertificate::GetData(RAW_SIGNDATA** ppData, ICertificate* pCertIn) {
    if (!ppData)
        return E_POINTER;
    std::vector<StoredCertificate> stored(pCertIn ? 1 : list_.count());
    if (stored.empty())
        return E_UNEXPECTED;
    CX509List x509(list_);
    // A whole X509 list is stored as a stripped copy. A single certificate is captured as it is,
    // even when it comes from such a list.
    if (!pCertIn && x509.isX509List()) {
        if (const HRESULT hr = x509.strippedCopy(stored); FAILED(hr))
            return hr;
    } else {
        for (ULONG i = 0; i < stored.size(); ++i) {
            if (const HRESULT hr = captureCertificate(pCertIn ? pCertIn : list_.at(i), stored[i]); FAILED(hr))
                return hr;
        }
    }
    std::vector<BYTE> bytes;
    if (const HRESULT hr = writeList(stored, bytes); FAILED(hr))
        return hr;
    return handOutRecord(bytes, ppData);
}

// Adds to what the list already holds: reading a record of three certificates into a list of three
// leaves six. Call ClearAll first to replace the contents.
HRESULT CEnumCertificate::SetData(RAW_SIGNDATA* pData) {
    if (!pData || (!pData->lpData && pData->dwSize != 0))
        return E_POINTER;
    const ListReading reading = readList({pData->lpData, pData->dwSize}, OlderForm::List);
    for (const StoredCertificate& stored : reading.certificates) {
        if (const HRESULT hr = list_.appendFrom(stored); FAILED(hr))
            return hr;
    }
    // The certificates read before an error stay in the list; as an X509 list they get their contexts.
    CX509List x509(list_);
    const HRESULT rebuilt = x509.isX509List() ? x509.rebuild() : S_OK;
    // The reading error wins over a rebuild error, since it tells the caller that the data itself
    // was incomplete.
    return FAILED(reading.result) ? reading.result : rebuilt;
}

// Returns pointers without adding a reference, so the caller must not release them. GS_Master
// means entry 0 of the list, not the built-in master that GetMemMaster returns.
HRESULT CEnumCertificate::GetCertificate(GS_CERT gsWhich, ICertificate* pCertThis,
                                         ICertificate** ppCertificate) {
    if (!pCertThis || !ppCertificate)
        return E_POINTER;
    const ULONG count = list_.count();
    switch (gsWhich) {
    case GS_Master:
    case GS_Last:
        if (count == 0)
            return E_UNEXPECTED;
        *ppCertificate = list_.at(gsWhich == GS_Master ? 0 : count - 1);
        return S_OK;
    case GS_This:
        *ppCertificate = pCertThis;
        return S_OK;
    case GS_Parent:
        // Starts at 1 because entry 0 has no parent. Asking for it gives E_FAIL, the same as for a
        // certificate that is not in the list.
        for (ULONG i = 1; i < count; ++i) {
            if (list_.at(i) == pCertThis) {
                *ppCertificate = list_.at(i - 1);
                return S_OK;
            }
        }
        return E_FAIL;
    case GS_Child:
        // Written as i + 1 < count because count - 1 would wrap around for an empty list. With
        // three entries i takes 0 and 1, so the last entry has no child and gives E_FAIL.
        for (ULONG i = 0; i + 1 < count; ++i) {
            if (list_.at(i) == pCertThis) {
                *ppCertificate = list_.at(i + 1);
                return S_OK;
            }
        }
        return E_FAIL;
    default:
        return E_UNEXPECTED;
    }
}

HRESULT CEnumCertificate::CreateChild(ICertificate* pParent, ICertificate** ppChild) {
    if (!pParent || !ppChild)
        return E_POINTER;
    *ppChild = nullptr;
    if (list_.count() == 0)
        return E_UNEXPECTED;
    // A child is added at the end of the list, so only the last entry can be its parent; otherwise
    // the child would not follow the certificate that signs it.
    if (list_.at(list_.count() - 1) != pParent)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    ComPtr<ICertificate> created;
    if (const HRESULT hr = list_.create(created); FAILED(hr))
        return hr;
    if (const HRESULT hr = list_.append(created.get()); FAILED(hr))
        return hr;
    // The list took over the reference in append, so the smart pointer must let go without
    // releasing it. The pointer given to the caller is a borrowed one.
    ICertificate* child = created.detach();
    ULONG count = 0;
    pParent->GetFieldCount(&count);
    if (count == 0)
        return E_UNEXPECTED;
    for (ULONG i = 0; i < count; ++i) {
        FIELD_MEDIUM* medium = nullptr;
        WCHAR* name = nullptr;
        if (const HRESULT hr = pParent->GetFieldByIndex(i, &medium, &name); FAILED(hr))
            return hr;
        // These two own what GetFieldByIndex returned for this round, so the early return below
        // frees it too.
        const MediumPtr value(medium);
        const NamePtr nameOwner(name);
        if (const HRESULT hr = addEmptyLike(child, name, *value); FAILED(hr))
            return hr;
    }
    *ppChild = child;
    return S_OK;
}

HRESULT CEnumCertificate::GetCertificateByIndex(ULONG dwIndex, ICertificate** ppCertificate) {
    if (!ppCertificate)
        return E_POINTER;
    if (dwIndex >= list_.count())
        return AMBR_E_INDEX_OUT_OF_RANGE;
    *ppCertificate = list_.at(dwIndex);
    return S_OK;
}

HRESULT CEnumCertificate::GetCertificatesCount(ULONG* pdwCount) {
    if (!pdwCount)
        return E_POINTER;
    *pdwCount = list_.count();
    return S_OK;
}

// Not purely a check: for an own chain it can update the registry, when the registered editor
// certificate has since been signed and that signature held.
HRESULT CEnumCertificate::Verify(ISecurity* puSecurity, LONG bCheckTimeX509, ICertificate** ppInvCert) {
    if (!puSecurity || !ppInvCert)
        return E_POINTER;
    CX509List x509(list_);
    if (x509.isX509List())
        return x509.verify(puSecurity, bCheckTimeX509, ppInvCert);
    // A new verifier for each call, so the result of an earlier editor check never carries over.
    return CChainVerifier(list_).verify(puSecurity, ppInvCert);
}

// The new object is not added to the list. Its reference goes to the caller, who must release it,
// unlike the pointers from GetCertificate.
HRESULT CEnumCertificate::handOutRegistered(const StoredCertificate& stored, ICertificate** ppCertificate) {
    ComPtr<ICertificate> certificate;
    if (const HRESULT hr = list_.createFrom(stored, certificate); FAILED(hr))
        return hr;
    *ppCertificate = certificate.detach();
    return S_OK;
}

// Uses the list's editor only to find the registered copy, and returns that copy. The two can
// differ, for instance when one of them is unsigned.
HRESULT CEnumCertificate::GetRegEditorCertByList(ICertificate** ppCertificate) {
    if (!ppCertificate)
        return E_POINTER;
    *ppCertificate = nullptr;
    ICertificate* editor = list_.at(1);
    if (!editor)
        return E_UNEXPECTED;
    StoredCertificate stored;
    if (const HRESULT hr = readRegisteredCopy(editor, stored); FAILED(hr))
        return hr;
    return handOutRegistered(stored, ppCertificate);
}

HRESULT CEnumCertificate::GetRegEditorCertById(char* lpszId, ICertificate** ppCertificate) {
    if (!lpszId || !ppCertificate)
        return E_POINTER;
    *ppCertificate = nullptr;
    StoredCertificate stored;
    if (const HRESULT hr = readRegistered(lpszId, nullptr, stored); FAILED(hr))
        return hr;
    return handOutRegistered(stored, ppCertificate);
}

// Succeeds with a null pointer when no master is loaded, so callers have to test the pointer as
// well as the result.
HRESULT CEnumCertificate::GetMemMaster(ICertificate** ppMaster) {
    if (!ppMaster)
        return E_POINTER;
    *ppMaster = list_.master();
    return S_OK;
}

// The list takes over the caller's reference, so a caller who wants to keep the certificate needs
// one of its own.
HRESULT CEnumCertificate::AddCertificate(ICertificate* pCertificate) {
    return pCertificate ? list_.append(pCertificate) : E_POINTER;
}

HRESULT CEnumCertificate::RemoveCertByIndex(ULONG dwIndex) {
    return list_.removeAt(dwIndex);
}

// The master goes along with the entries. LoadMemMaster has to be called before a refilled own
// chain can verify.
HRESULT CEnumCertificate::ClearAll() {
    list_.clear();
    return S_OK;
}

HRESULT CEnumCertificate::LoadMemMaster(MASTER_TYPE masterType) {
    // Any value other than CORVANE_MASTER selects the default master, so an unknown type is not an
    // error.
    return list_.loadMaster(masterType == CORVANE_MASTER ? CORVANE_MASTER : AMBREL_MASTER);
}

HRESULT CEnumCertificate::IsX509CertList(LONG* pbIsX509) {
    if (!pbIsX509)
        return E_POINTER;
    // An empty list has no kind, so it gives an error and leaves the output untouched.
    if (list_.count() == 0)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    *pbIsX509 = CX509List(list_).standsForX509List() ? 1 : 0;
    return S_OK;
}

HRESULT CEnumCertificate::ImportX509(BYTE* pCertX509BinaryData, ULONG dwDataSize) {
    // Null is refused only together with a size; null with size 0 is left for importData to judge.
    if (!pCertX509BinaryData && dwDataSize)
        return E_POINTER;
    return CX509List(list_).importData({pCertX509BinaryData, dwDataSize});
}

HRESULT CEnumCertificate::ImportX509FromFile(LPWSTR lpwFileName, LONG bMustPrk) {
    return CX509List(list_).importFile(lpwFileName, bMustPrk != 0);
}

HRESULT CEnumCertificate::GetSysCertByIndex(ULONG dwIndex, BYTE** syspCert) {
    if (!syspCert)
        return E_POINTER;
    return CX509List(list_).personalByIndex(dwIndex, syspCert);
}

HRESULT CEnumCertificate::GetX509BinaryData(BYTE* pX509, BYTE** buffX509, ULONG* buffX509Size) {
    if (!buffX509 || !buffX509Size)
        return E_POINTER;
    *buffX509 = nullptr;
    *buffX509Size = 0;
    // A context that yields no bytes and a failed copy both end as E_FAIL. On success the caller
    // owns the buffer, which is task memory.
    const std::vector<BYTE> bytes = x509::exportX509Data(crypto::contextFromBytes(pX509));
    if (bytes.empty() || FAILED(copyToTaskMemory(bytes, buffX509, buffX509Size)))
        return E_FAIL;
    return S_OK;
}

// Returns S_OK even for a pointer the list did not hand out, which giveBack ignores.
HRESULT CEnumCertificate::ReleaseSysCert(BYTE* pSystemCert) {
    list_.giveBack(pSystemCert);
    return S_OK;
}

HRESULT CEnumCertificate::VerifyGetX509Issuer(BYTE* subjCert, BYTE** issuerCert) {
    if (!issuerCert)
        return E_POINTER;
    return CX509List(list_).issuerOf(subjCert, issuerCert);
}

} // namespace corvane::services
