#include "cert_list.h"

#include "certificate_object.h"
#include "corvane/services/results.h"
#include "masters.h"
#include "x509_link.h"

#include <set>

namespace corvane::services {

CCertList::~CCertList() {
    // A certificate that is both an entry and the master (a caller added the master it was lent) holds
    // one reference: each distinct certificate is released once.
    std::set<ICertificate*> owned(retired_.begin(), retired_.end());
    for (ULONG i = 0; i < count(); ++i)
        owned.insert(at(i));
    if (master_)
        owned.insert(master_);
    for (ICertificate* certificate : owned)
        certificate->Release();
}

ICertificate* CCertList::at(ULONG index) {
    void* entry = nullptr;
    return entries_.GetAt(index, &entry) ? static_cast<ICertificate*>(entry) : nullptr;
}

HRESULT CCertList::append(ICertificate* certificate) {
    return entries_.Append(certificate) ? S_OK : E_FAIL;
}

void CCertList::retire(ICertificate* certificate) {
    if (certificate)
        retired_.push_back(certificate);
}

HRESULT CCertList::removeAt(ULONG index) {
    ICertificate* certificate = at(index);
    if (!certificate || !entries_.RemoveAt(index))
        return AMBR_E_INDEX_OUT_OF_RANGE;
    retire(certificate);
    return S_OK;
}

void CCertList::clear() {
    for (ULONG i = 0; i < count(); ++i)
        retire(at(i));
    entries_.RemoveAll();
    retire(master_);
    master_ = nullptr;
}

HRESULT CCertList::loadMaster(MASTER_TYPE type) {
    retire(master_);
    master_ = nullptr;
    StoredCertificate stored;
    if (const HRESULT hr = readMaster(type, stored); FAILED(hr))
        return hr;
    ComPtr<ICertificate> master;
    if (FAILED(create(master)))
        return E_OUTOFMEMORY;
    if (const HRESULT hr = addStoredFields(master.get(), stored); FAILED(hr))
        return hr;
    master_ = master.detach();
    return S_OK;
}

HRESULT CCertList::create(ComPtr<ICertificate>& certificate) {
    return createObject<CCertificate>(nullptr, IID_ICertificate, certificate.putVoid(), module_);
}

HRESULT CCertList::createFrom(const StoredCertificate& stored, ComPtr<ICertificate>& certificate) {
    if (const HRESULT hr = create(certificate); FAILED(hr))
        return hr;
    if (const HRESULT hr = addStoredFields(certificate.get(), stored); FAILED(hr))
        return hr;
    certificate->SetFromOld(stored.fromOld);
    return x509::attachContext(certificate.get());
}

} // namespace corvane::services
