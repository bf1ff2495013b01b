#include "enum_certificate_object.h"

#include "chain_verifier.h"
#include "corvane/com/memory.h"
#include "corvane/services/results.h"
#include "field_access.h"
#include "list_format.h"
#include "trust_registry.h"
#include "x509_link.h"

#include <cstring>

namespace corvane::services {

namespace {

// The list's own record of stored data: bytes and record in task memory, storage flags 1.
HRESULT handOutRecord(const std::vector<BYTE>& bytes, RAW_SIGNDATA** ppData) {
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

HRESULT capture(ICertificate* certificate, StoredCertificate& stored) {
    if (const HRESULT hr = captureFields(certificate, stored); FAILED(hr))
        return hr;
    LONG fromOld = 0;
    certificate->GetFromOld(&fromOld);
    stored.fromOld = fromOld != 0;
    return S_OK;
}

// A field of the same name and type as `parent`'s, without a value (other types keep the parent's).
HRESULT addEmptyLike(ICertificate* child, const WCHAR* name, const FIELD_MEDIUM& parent) {
    FIELD_MEDIUM value{};
    value.field_type = parent.field_type;
    if (parent.field_type != FT_WCHAR && parent.field_type != FT_DWORD && parent.field_type != FT_LPBYTE)
        value = parent;
    return child->AddField(const_cast<WCHAR*>(name ? name : u""), &value);
}

} // namespace

HRESULT CEnumCertificate::finalConstruct() {
    if (const HRESULT hr = FreeThreadedObject::finalConstruct(); FAILED(hr))
        return hr;
    return list_.loadMaster(AMBREL_MASTER);
}

HRESULT CEnumCertificate::SetTrusted() {
    ICertificate* editor = list_.at(1);
    return editor ? registerTrusted(editor) : E_UNEXPECTED;
}

HRESULT CEnumCertificate::GetData(RAW_SIGNDATA** ppData, ICertificate* pCertIn) {
    if (!ppData)
        return E_POINTER;
    std::vector<StoredCertificate> stored(pCertIn ? 1 : list_.count());
    if (stored.empty())
        return E_UNEXPECTED;
    for (ULONG i = 0; i < stored.size(); ++i) {
        if (const HRESULT hr = capture(pCertIn ? pCertIn : list_.at(i), stored[i]); FAILED(hr))
            return hr;
    }
    std::vector<BYTE> bytes;
    if (const HRESULT hr = writeList(stored, bytes); FAILED(hr))
        return hr;
    return handOutRecord(bytes, ppData);
}

HRESULT CEnumCertificate::SetData(RAW_SIGNDATA* pData) {
    if (!pData || (!pData->lpData && pData->dwSize != 0))
        return E_POINTER;
    const ListReading reading = readList({pData->lpData, pData->dwSize}, OlderForm::List);
    for (const StoredCertificate& stored : reading.certificates) {
        ComPtr<ICertificate> certificate;
        if (const HRESULT hr = list_.createFrom(stored, certificate); FAILED(hr))
            return hr;
        if (const HRESULT hr = list_.append(certificate.get()); FAILED(hr))
            return hr;
        certificate.detach();
    }
    return reading.result;
}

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
        for (ULONG i = 1; i < count; ++i) {
            if (list_.at(i) == pCertThis) {
                *ppCertificate = list_.at(i - 1);
                return S_OK;
            }
        }
        return E_FAIL;
    case GS_Child:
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
    if (list_.at(list_.count() - 1) != pParent)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    ComPtr<ICertificate> created;
    if (const HRESULT hr = list_.create(created); FAILED(hr))
        return hr;
    if (const HRESULT hr = list_.append(created.get()); FAILED(hr))
        return hr;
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

HRESULT CEnumCertificate::Verify(ISecurity* puSecurity, LONG, ICertificate** ppInvCert) {
    if (!puSecurity || !ppInvCert)
        return E_POINTER;
    return CChainVerifier(list_).verify(puSecurity, ppInvCert);
}

HRESULT CEnumCertificate::handOutRegistered(const StoredCertificate& stored, ICertificate** ppCertificate) {
    ComPtr<ICertificate> certificate;
    if (const HRESULT hr = list_.createFrom(stored, certificate); FAILED(hr))
        return hr;
    *ppCertificate = certificate.detach();
    return S_OK;
}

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

HRESULT CEnumCertificate::GetMemMaster(ICertificate** ppMaster) {
    if (!ppMaster)
        return E_POINTER;
    *ppMaster = list_.master();
    return S_OK;
}

HRESULT CEnumCertificate::AddCertificate(ICertificate* pCertificate) {
    return pCertificate ? list_.append(pCertificate) : E_POINTER;
}

HRESULT CEnumCertificate::RemoveCertByIndex(ULONG dwIndex) {
    return list_.removeAt(dwIndex);
}

HRESULT CEnumCertificate::ClearAll() {
    list_.clear();
    return S_OK;
}

HRESULT CEnumCertificate::LoadMemMaster(MASTER_TYPE masterType) {
    return list_.loadMaster(masterType == CORVANE_MASTER ? CORVANE_MASTER : AMBREL_MASTER);
}

HRESULT CEnumCertificate::IsX509CertList(LONG* pbIsX509) {
    if (!pbIsX509)
        return E_POINTER;
    ICertificate* first = list_.at(0);
    if (!first)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    *pbIsX509 = x509::standsForX509(first) ? 1 : 0;
    return S_OK;
}

// System certificates are not available yet: the store object cannot be made, so every X509 operation
// fails as it does then, and there is no context to release.
HRESULT CEnumCertificate::ImportX509(BYTE*, ULONG) {
    return E_FAIL;
}

HRESULT CEnumCertificate::ImportX509FromFile(LPWSTR, LONG) {
    return E_FAIL;
}

HRESULT CEnumCertificate::GetSysCertByIndex(ULONG, BYTE** syspCert) {
    if (syspCert)
        *syspCert = nullptr;
    return E_FAIL;
}

HRESULT CEnumCertificate::GetX509BinaryData(BYTE*, BYTE** buffX509, ULONG* buffX509Size) {
    if (buffX509)
        *buffX509 = nullptr;
    if (buffX509Size)
        *buffX509Size = 0;
    return E_FAIL;
}

HRESULT CEnumCertificate::ReleaseSysCert(BYTE*) {
    return S_OK;
}

HRESULT CEnumCertificate::VerifyGetX509Issuer(BYTE*, BYTE** issuerCert) {
    if (issuerCert)
        *issuerCert = nullptr;
    return E_FAIL;
}

} // namespace corvane::services
