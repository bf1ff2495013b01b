/*
 * Implements a certificate as a field list plus one flag for the older layout. Field calls pass
 * straight to an inner Fields object, and signing and checking work on the fields held there.
 * Signing builds a text from the fields, has the Security object sign it and writes the result
 * back as fields; verifying rebuilds the same text and compares it with the stored signature under
 * the parent's key or X509 context. The certificate must therefore have its own public key and its
 * final field values before it is signed, since a later change to a signed field makes
 * verification fail.
 */
#include "certificate_object.h"

#include "certificate_strings.h"
#include "corvane/base/clock.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/crypto/cryptoapi.h"
#include "corvane/services/results.h"
#include "field_access.h"
#include "field_names.h"
#include "signed_text.h"
#include "validity.h"
#include "x509_link.h"

namespace corvane::services {

namespace {

// Task memory handed back by the Security object.
struct TaskBytes {
    // Starts as null, which CoTaskMemFree accepts, so leaving early before or after a failed
    // signing call is harmless.
    BYTE* bytes = nullptr;
    ULONG length = 0;
    ~TaskBytes() { CoTaskMemFree(bytes); }
};

} // namespace

// Creates the inner field list. The field methods call through fields_ without a null check, so
// the object can be used only once this has succeeded.
HRESULT CCertificate::finalConstruct() {
    if (const HRESULT hr = FreeThreadedObject::finalConstruct(); FAILED(hr))
        return hr;
    return CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IID_IFields, fields_.putVoid());
}

HRESULT CCertificate::AddField(LPWSTR fieldName, FIELD_MEDIUM* pFMedium) {
    return fields_->AddField(fieldName, pFMedium);
}
HRESULT CCertificate::GetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM** ppFieldMediumOut,
                                      LPWSTR* lpszFieldNameOut) {
    return fields_->GetFieldByIndex(dwIndex, ppFieldMediumOut, lpszFieldNameOut);
}
HRESULT CCertificate::GetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM** ppFieldMediumOut,
                                     ULONG* pdwIndexOut) {
    return fields_->GetFieldByName(lpszFieldName, ppFieldMediumOut, pdwIndexOut);
}
HRESULT CCertificate::GetFieldName(ULONG dwIndex, LPWSTR* ppFieldName) {
    return fields_->GetFieldName(dwIndex, ppFieldName);
}
HRESULT CCertificate::RemoveField(ULONG dwIndex) {
    return fields_->RemoveField(dwIndex);
}
HRESULT CCertificate::InsertField(ULONG dwIndex, LPWSTR fieldName, FIELD_MEDIUM* pFieldMediumIn) {
    return fields_->InsertField(dwIndex, fieldName, pFieldMediumIn);
}
HRESULT CCertificate::GetFieldCount(ULONG* Count) {
    return fields_->GetFieldCount(Count);
}
HRESULT CCertificate::SetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM* pFieldMediumIn) {
    return fields_->SetFieldByIndex(dwIndex, pFieldMediumIn);
}
HRESULT CCertificate::SetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM* pFieldMediumIn) {
    return fields_->SetFieldByName(lpszFieldName, pFieldMediumIn);
}
HRESULT CCertificate::GetFieldIndex(LPWSTR fieldName, ULONG* index) {
    return fields_->GetFieldIndex(fieldName, index);
}

// Stores the value as given. Any nonzero value makes readSignature refuse a signature that is
// present, and Sign and SignX509 set it back to 0.
HRESULT CCertificate::SetFromOld(LONG bFromOld) {
    fromOld_ = bFromOld;
    return S_OK;
}

HRESULT CCertificate::GetFromOld(LONG* pbFromOld) {
    if (!pbFromOld)
        return E_POINTER;
    *pbFromOld = fromOld_;
    return S_OK;
}

// Reports TR_Undefined on each call, because trustMode_ is constant and no verification updates
// it. A null pointer gives E_UNEXPECTED here, not the E_POINTER of GetFromOld.
HRESULT CCertificate::GetTrustMode(TRUST_MODE* pTrustMode) {
    if (!pTrustMode)
        return E_UNEXPECTED;
    *pTrustMode = trustMode_;
    return S_OK;
}

// Takes the time as a parameter so that checkValidity can use one clock reading for both of its
// limits. A field that cannot be read returns its own error, which keeps it apart from
// AMBR_E_CERT_TIME for a date out of range.
HRESULT CCertificate::checkDates(DWORD now) {
    ULONG validFrom = 0, validTo = 0;
    if (const HRESULT hr = readNumber(fields_.get(), names::kValidFrom, validFrom); FAILED(hr))
        return hr;
    if (const HRESULT hr = readNumber(fields_.get(), names::kValidTo, validTo); FAILED(hr))
        return hr;
    return withinDates(now, validFrom, validTo) ? S_OK : AMBR_E_CERT_TIME;
}

HRESULT CCertificate::checkValidity() {
    std::u16string role;
    if (const HRESULT hr = readText(fields_.get(), names::kRole, role); FAILED(hr))
        return hr;
    const std::string editorRole = certificateString(IDS_EDITOR_ROLE);
    // Without this text no editor certificate could be recognised below and the limit on unsigned
    // ones would be skipped, so a missing string stops the check.
    if (editorRole.empty())
        return E_UNEXPECTED;
    const DWORD now = storedTimeNow();
    if (const HRESULT hr = checkDates(now); FAILED(hr))
        return hr;
    // Other roles are done once their dates hold. Whether they are signed is left to
    // readSignature.
    if (role != ansiToWide(editorRole))
        return S_OK;
    ULONG validFrom = 0;
    std::vector<BYTE> signature;
    if (const HRESULT hr = readNumber(fields_.get(), names::kValidFrom, validFrom); FAILED(hr))
        return hr;
    if (const HRESULT hr = readBytes(fields_.get(), names::kHash, signature); FAILED(hr))
        return hr;
    // Both conditions must hold: a signed editor certificate is bound only by its dates, an
    // unsigned one also by the shorter period. Within that period this returns S_OK, and Verify
    // then reports AMBR_E_CERT_UNSIGNED, which the chain verifier tells apart from a bad
    // signature.
    return signature.empty() && pastUnsignedPeriod(now, validFrom) ? AMBR_E_CERT_TIME : S_OK;
}

HRESULT CCertificate::readSignature(std::vector<BYTE>& signature) {
    if (const HRESULT hr = readBytes(fields_.get(), names::kHash, signature); FAILED(hr))
        return hr;
    // Tested before the flag, so an unsigned certificate of the older layout still counts as
    // unsigned.
    if (signature.empty())
        return AMBR_E_CERT_UNSIGNED;
    return fromOld_ ? AMBR_E_BAD_SIGNATURE : S_OK;
}

// Used for signing only. Both verifying methods call buildSignedText directly and so do not demand
// the certificate's own key.
HRESULT CCertificate::textToSign(std::u16string& text) {
    std::vector<BYTE> ownKey;
    if (const HRESULT hr = readBytes(fields_.get(), names::kPublicKey, ownKey); FAILED(hr))
        return hr;
    if (ownKey.empty())
        return E_UNEXPECTED;
    return buildSignedText(fields_.get(), text);
}

// Copies the bytes, so the caller can free its task memory afterwards. A 128-byte signature is
// stored as the number 128 in kHashLength and the 128 bytes in kHash. An empty result is refused,
// since readSignature would take it for no signature at all.
HRESULT CCertificate::storeSignature(BYTE* signature, ULONG length) {
    if (!signature || length == 0)
        return E_UNEXPECTED;
    if (const HRESULT hr = setNumber(fields_.get(), names::kHashLength, length); FAILED(hr))
        return hr;
    return setBytes(fields_.get(), names::kHash, std::vector<BYTE>(signature, signature + length));
}

HRESULT CCertificate::Verify(ISecurity* puSecurity, ICertificate* certParent, LONG bCheckTimeX509) {
    if (!puSecurity || !certParent)
        return E_POINTER;
    // A certificate that stands for an X509 one takes the other path, the only one where
    // bCheckTimeX509 counts. The dates of the suite's own certificates are checked whatever the
    // caller passes.
    if (x509::standsForX509(fields_.get()))
        return VerifyX509(puSecurity, certParent, bCheckTimeX509);
    // The dates come before the signature, so an expired certificate reports AMBR_E_CERT_TIME even
    // when it is also unsigned or wrongly signed.
    if (const HRESULT hr = checkValidity(); FAILED(hr))
        return hr;
    std::vector<BYTE> signature, parentKey, signCode;
    if (const HRESULT hr = readSignature(signature); FAILED(hr))
        return hr;
    // The key comes from the parent, not from this certificate. The chain verifier passes the
    // entry just before this one in the list.
    if (const HRESULT hr = readBytes(certParent, names::kPublicKey, parentKey); FAILED(hr))
        return hr;
    if (parentKey.empty())
        return E_UNEXPECTED;
    std::u16string text;
    if (FAILED(buildSignedText(fields_.get(), text)))
        return E_UNEXPECTED;
    // The sign code is derived from the fields just as in Sign, so both sides have to build it the
    // same way or existing signatures stop verifying.
    if (const HRESULT hr = buildSignCode(fields_.get(), signCode); FAILED(hr))
        return hr;
    const HRESULT hr =
        puSecurity->VerifyText(text.data(), parentKey.data(), ULONG(parentKey.size()), signCode.data(),
                               ULONG(signCode.size()), signature.data(), ULONG(signature.size()));
    // Translates the CryptoAPI code into the suite's own. Other results, success included, pass
    // through unchanged.
    return hr == NTE_BAD_SIGNATURE ? AMBR_E_BAD_SIGNATURE : hr;
}

HRESULT CCertificate::Sign(ISecurity* puSecurity, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen) {
    // The new signature covers the text as it is built now. With the flag left set, readSignature
    // would go on refusing it.
    fromOld_ = 0;
    if (!puSecurity)
        return E_POINTER;
    std::u16string text;
    std::vector<BYTE> signCode;
    if (const HRESULT hr = textToSign(text); FAILED(hr))
        return hr;
    if (const HRESULT hr = buildSignCode(fields_.get(), signCode); FAILED(hr))
        return hr;
    TaskBytes signature;
    if (const HRESULT hr =
            puSecurity->SignText(nullptr, text.data(), lpPrivateKey, dwPrivateKeyLen, signCode.data(),
                                 ULONG(signCode.size()), &signature.bytes, &signature.length);
        FAILED(hr))
        return hr;
    return storeSignature(signature.bytes, signature.length);
}

// Signs with the X509 certificate of the parent instead of a private key passed in. The parent's
// context is looked up first, so a parent without one leaves this certificate's flag and fields
// untouched.
HRESULT CCertificate::SignX509(ISecurity* puSecurity, ICertificate* pCertParent) {
    if (!puSecurity || !pCertParent)
        return E_POINTER;
    BYTE* parentContext = nullptr;
    if (const HRESULT hr = x509::contextOf(pCertParent, &parentContext); FAILED(hr))
        return hr;
    fromOld_ = 0;
    std::u16string text;
    if (const HRESULT hr = textToSign(text); FAILED(hr))
        return hr;
    TaskBytes signature;
    if (const HRESULT hr =
            puSecurity->SignTextX509(parentContext, text.data(), &signature.bytes, &signature.length);
        FAILED(hr))
        return hr;
    return storeSignature(signature.bytes, signature.length);
}

// Checks the stored signature against the parent's X509 context. Unlike Verify it applies no
// editor period, and it returns the Security object's result without translating
// NTE_BAD_SIGNATURE.
HRESULT CCertificate::VerifyX509(ISecurity* puSecurity, ICertificate* pParentCert, LONG bCheckTimeX509) {
    if (!puSecurity || !pParentCert)
        return E_POINTER;
    BYTE* parentContext = nullptr;
    if (const HRESULT hr = x509::contextOf(pParentCert, &parentContext); FAILED(hr))
        return hr;
    if (bCheckTimeX509) {
        if (const HRESULT hr = checkDates(storedTimeNow()); FAILED(hr))
            return hr;
    }
    std::vector<BYTE> signature;
    if (const HRESULT hr = readSignature(signature); FAILED(hr))
        return hr;
    std::u16string text;
    if (FAILED(buildSignedText(fields_.get(), text)))
        return E_UNEXPECTED;
    return puSecurity->VerifyX509(text.data(), parentContext, signature.data(), ULONG(signature.size()));
}

// Checks the X509 certificate behind this object, not the signature kept in its fields.
HRESULT CCertificate::VerifyX509ByIssuer(ISecurity* puSecurity, ICertificate* pParentCert) {
    if (!puSecurity)
        return E_POINTER;
    BYTE* context = nullptr;
    if (const HRESULT hr = x509::contextOf(fields_.get(), &context); FAILED(hr))
        return hr;
    BYTE* parentContext = nullptr;
    // A parent that is null or has no context is not an error here: the Security object is then
    // asked to check the certificate without one. It must be passed even when the parent's context
    // decides the result.
    if (pParentCert && SUCCEEDED(x509::contextOf(pParentCert, &parentContext)))
        return x509::verifyAgainstIssuer(context, parentContext);
    return puSecurity->VerifyX509ByIssuer(context);
}

// Signs a caller's text with this certificate's own context, where SignX509 uses the parent's. The
// signature goes to the caller and no field changes.
HRESULT CCertificate::SignTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE** ppSignature,
                                   ULONG* pdwSigLen) {
    if (!puSecurity)
        return E_POINTER;
    BYTE* context = nullptr;
    if (const HRESULT hr = x509::contextOf(fields_.get(), &context); FAILED(hr))
        return hr;
    return puSecurity->SignTextX509(context, lpszText, ppSignature, pdwSigLen);
}

// Counterpart of SignTextX509. It checks only the text's signature; the certificate's dates and
// its issuer are separate calls.
HRESULT CCertificate::VerifyTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE* pSignature,
                                     ULONG dwSigLen) {
    if (!puSecurity)
        return E_POINTER;
    BYTE* context = nullptr;
    if (const HRESULT hr = x509::contextOf(fields_.get(), &context); FAILED(hr))
        return hr;
    return puSecurity->VerifyX509(lpszText, context, pSignature, dwSigLen);
}

} // namespace corvane::services
