// The signature data object's life, its services, the password its host logs in with, and its properties.
#include "signature_data_object.h"

#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/services/results.h"

#include <openssl/crypto.h>

namespace corvane::services {

// Holds one signature data object's services and password for as long as it lives. Initialize has
// to store a module chooser first, because take answers E_FAIL without one. The Security object
// and certificate list are then fetched once and kept, while a storage object is fetched for each
// request. Login replaces the password, and the destructor overwrites whatever is still held.
CSignatureData::~CSignatureData() {
    wipePassword();
}

HRESULT CSignatureData::finalConstruct() {
    if (const HRESULT hr = FreeThreadedObject::finalConstruct(); FAILED(hr))
        return hr;
    return CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IID_IFields,
                            reinterpret_cast<void**>(fields_.put()));
}

HRESULT CSignatureData::Initialize(IAppHosting* pAppHosting, IModuleChooser* pModuleChooser) {
    if (!pModuleChooser)
        return AMBR_E_MISSING_ARGUMENT;
    // Both are stored as plain pointers without AddRef, so the module chooser must stay alive for
    // as long as take can be reached.
    appHosting_ = pAppHosting;
    moduleChooser_ = pModuleChooser;
    return S_OK;
}

template <class I> HRESULT CSignatureData::take(AMBR_QI_INTERFACE which, ComPtr<I>& out) {
    if (!moduleChooser_)
        return E_FAIL;
    IUnknown* service = nullptr;
    if (const HRESULT hr = moduleChooser_->AmbrQueryInterface(which, &service); FAILED(hr))
        return hr;
    if (!service)
        return E_FAIL;
    out = ComPtr<I>::attach(static_cast<I*>(service));
    return S_OK;
}

HRESULT CSignatureData::takeStorage(ComPtr<ISignatureStorage>& storage) {
    return take(AMBR_QI_SignatureStorage, storage);
}

HRESULT CSignatureData::takeSecurity() {
    return security_ ? S_OK : take(AMBR_QI_Security, security_);
}

HRESULT CSignatureData::takeCertificates() {
    return certificates_ ? S_OK : take(AMBR_QI_EnumCertificates, certificates_);
}

void CSignatureData::wipePassword() {
    OPENSSL_cleanse(password_.data(), password_.size() * sizeof(char16_t));
    password_.clear();
}

HRESULT CSignatureData::Login(LPWSTR lpszPassword, AMBRSTGMEDIUM*) {
    wipePassword();
    if (!lpszPassword || !*lpszPassword)
        return S_OK;
    // The Security object takes no password outside the ANSI code page: it is refused where it enters.
    bool lossy = false;
    // The narrow copy serves only to set `lossy` and is wiped at once; the wide text is what is
    // kept.
    std::string ansi = wideToAnsi(lpszPassword, &lossy);
    OPENSSL_cleanse(ansi.data(), ansi.size());
    if (lossy)
        return E_INVALIDARG;
    password_.assign(lpszPassword);
    return S_OK;
}

} // namespace corvane::services
