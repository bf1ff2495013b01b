// CCertificate, the object behind the Certificate class: a field list (an inner Fields object) that an
// issuer signs and that verifies against its parent.
#pragma once

#include "corvane/services/certificates.h"
#include "corvane/services/common/free_threaded.h"

#include <vector>

namespace corvane::services {

class CCertificate : public FreeThreadedObject<ICertificate> {
public:
    explicit CCertificate(ModuleLock* module) : FreeThreadedObject(module) {}

    HRESULT finalConstruct() override;

    HRESULT AddField(LPWSTR fieldName, FIELD_MEDIUM* pFMedium) override;
    HRESULT GetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM** ppFieldMediumOut,
                            LPWSTR* lpszFieldNameOut) override;
    HRESULT GetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM** ppFieldMediumOut,
                           ULONG* pdwIndexOut) override;
    HRESULT GetFieldName(ULONG dwIndex, LPWSTR* ppFieldName) override;
    HRESULT RemoveField(ULONG dwIndex) override;
    HRESULT InsertField(ULONG dwIndex, LPWSTR fieldName, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT GetFieldCount(ULONG* Count) override;
    HRESULT SetFieldByIndex(ULONG dwIndex, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT SetFieldByName(LPWSTR lpszFieldName, FIELD_MEDIUM* pFieldMediumIn) override;
    HRESULT GetFieldIndex(LPWSTR fieldName, ULONG* index) override;

    HRESULT SetFromOld(LONG bFromOld) override;
    HRESULT Verify(ISecurity* puSecurity, ICertificate* certParent, LONG bCheckTimeX509) override;
    HRESULT GetFromOld(LONG* pbFromOld) override;
    HRESULT Sign(ISecurity* puSecurity, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen) override;
    HRESULT SignX509(ISecurity* puSecurity, ICertificate* pCertParent) override;
    HRESULT VerifyX509(ISecurity* puSecurity, ICertificate* pParentCert, LONG bCheckTimeX509) override;
    HRESULT VerifyX509ByIssuer(ISecurity* puSecurity, ICertificate* pParentCert) override;
    HRESULT GetTrustMode(TRUST_MODE* pTrustMode) override;
    HRESULT SignTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE** ppSignature,
                         ULONG* pdwSigLen) override;
    HRESULT VerifyTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE* pSignature, ULONG dwSigLen) override;

private:
    // The dates, and for the editor role the unsigned period (0x80300204).
    HRESULT checkValidity();
    HRESULT checkDates(DWORD now);
    // The issuer's signature over this certificate: 0x80300205 when there is none. One over the older
    // layout, which left the dates and the key unsigned, proves nothing and is refused (0x80300203): a
    // certificate that carries a signature is never taken for an unsigned one.
    HRESULT readSignature(std::vector<BYTE>& signature);
    // The signed text, refused (E_UNEXPECTED) for a certificate without its own key.
    HRESULT textToSign(std::u16string& text);
    HRESULT storeSignature(BYTE* signature, ULONG length);

    ComPtr<IFields> fields_;
    LONG fromOld_ = 0;
    const TRUST_MODE trustMode_ = TR_Undefined;
};

} // namespace corvane::services
