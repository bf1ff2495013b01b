/*
 * Keeps a list of certificates, one separate master certificate and the certificate contexts lent
 * to callers, and decides when each is released. Entries and the master are plain pointers that
 * each carry a reference. Removing, clearing or replacing one moves it to retired_, where it stays
 * alive until the list is destroyed. Contexts in contexts_ go at clear(), while those handed out
 * last until they are given back or the list ends.
 */
#include "cert_list.h"

#include "certificate_object.h"
#include "corvane/services/results.h"
#include "masters.h"

namespace corvane::services {

HRESULT captureCertificate(ICertificate* certificate, StoredCertificate& stored) {
    if (const HRESULT hr = captureFields(certificate, stored); FAILED(hr))
        return hr;
    LONG fromOld = 0;
    certificate->GetFromOld(&fromOld);
    stored.fromOld = fromOld != 0;
    return S_OK;
}

CCertList::~CCertList() {
    // A certificate that is both an entry and the master (a caller added the master it was lent) holds
    // one reference: each distinct certificate is released once.
    std::set<ICertificate*> owned(retired_.begin(), retired_.end());
    for (ULONG i = 0; i < count(); ++i)
        owned.insert(at(i));
    if (master_)
        owned.insert(master_);
    // The set also covers a certificate that clear() retired twice, once as an entry and once as
    // the master.
    for (ICertificate* certificate : owned)
        certificate->Release();
    freeContexts();
    for (PCCERT_CONTEXT context : handedOut_)
        CertFreeCertificateContext(context);
}

void CCertList::freeContexts() {
    for (PCCERT_CONTEXT context : contexts_)
        CertFreeCertificateContext(context);
    contexts_.clear();
}

// Null is passed on but not recorded, so the destructor has nothing to free for it.
BYTE* CCertList::handOut(PCCERT_CONTEXT context) {
    if (context)
        handedOut_.insert(context);
    return crypto::contextAsBytes(context);
}

// A pointer that is not on record is ignored. Erasing the record keeps the destructor from freeing
// the context a second time.
void CCertList::giveBack(BYTE* context) {
    const auto found = handedOut_.find(crypto::contextFromBytes(context));
    if (found == handedOut_.end())
        return;
    CertFreeCertificateContext(*found);
    handedOut_.erase(found);
}

// Opened on first use. If opening yields null, the next call tries again.
CX509Stores* CCertList::stores() {
    if (!stores_)
        stores_ = CX509Stores::open();
    return stores_.get();
}

// The pointer is lent without a new reference; null means there is no such entry.
ICertificate* CCertList::at(ULONG index) {
    void* entry = nullptr;
    return entries_.GetAt(index, &entry) ? static_cast<ICertificate*>(entry) : nullptr;
}

// No reference is added: on success the list takes over the caller's, and on failure the caller
// still owns it.
HRESULT CCertList::append(ICertificate* certificate) {
    return entries_.Append(certificate) ? S_OK : E_FAIL;
}

void CCertList::retire(ICertificate* certificate) {
    if (certificate)
        retired_.push_back(certificate);
}

// The pointer is fetched before the removal, because afterwards the list no longer has it to
// retire.
HRESULT CCertList::removeAt(ULONG index) {
    ICertificate* certificate = at(index);
    if (!certificate || !entries_.RemoveAt(index))
        return AMBR_E_INDEX_OUT_OF_RANGE;
    retire(certificate);
    return S_OK;
}

// Entries are retired before RemoveAll drops the pointers. Contexts already handed out are left
// alone, as callers may still hold them.
void CCertList::clear() {
    for (ULONG i = 0; i < count(); ++i)
        retire(at(i));
    entries_.RemoveAll();
    retire(master_);
    master_ = nullptr;
    freeContexts();
}

HRESULT CCertList::loadMaster(MASTER_TYPE type) {
    // The old master goes first, so any failure below leaves the list with no master.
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

// A failure after create leaves a partly filled object in `certificate`, which the caller's ComPtr
// releases.
HRESULT CCertList::createFrom(const StoredCertificate& stored, ComPtr<ICertificate>& certificate) {
    if (const HRESULT hr = create(certificate); FAILED(hr))
        return hr;
    if (const HRESULT hr = addStoredFields(certificate.get(), stored); FAILED(hr))
        return hr;
    return certificate->SetFromOld(stored.fromOld);
}

HRESULT CCertList::appendFrom(const StoredCertificate& stored) {
    ComPtr<ICertificate> certificate;
    if (const HRESULT hr = createFrom(stored, certificate); FAILED(hr))
        return hr;
    if (const HRESULT hr = append(certificate.get()); FAILED(hr))
        return hr;
    // The entry now owns this reference; releasing it here would leave a dangling pointer in the
    // list.
    certificate.detach();
    return S_OK;
}

} // namespace corvane::services
