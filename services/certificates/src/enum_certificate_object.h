// CEnumCertificate, the object behind the EnumCertificate class: a certificate list with its built-in
// master, its byte format, chain verification and the registry of trusted editor certificates.
#pragma once

#include "cert_list.h"
#include "corvane/services/certificates.h"
#include "corvane/services/common/free_threaded.h"

namespace corvane::services {

// Wraps one CCertList in the COM interface. Entries and the master are handed out as borrowed
// pointers that stay valid while this object lives, whereas the two GetRegEditorCert methods
// return new objects that the caller must release. Methods report failures as HRESULTs, and
// several leave the list partly changed when they fail midway.
class CEnumCertificate : public FreeThreadedObject<IEnumCertificate> {
public:
    // The list gets the module lock here, but its master only in finalConstruct, where a failure
    // can be returned.
    explicit CEnumCertificate(ModuleLock* module) : FreeThreadedObject(module), list_(module) {}

    HRESULT finalConstruct() override;

    HRESULT SetTrusted() override;
    HRESULT GetData(RAW_SIGNDATA** ppData, ICertificate* pCertIn) override;
    // Appends to the current entries and keeps those read before an error.
    HRESULT SetData(RAW_SIGNDATA* pData) override;
    HRESULT GetCertificate(GS_CERT gsWhich, ICertificate* pCertThis, ICertificate** ppCertificate) override;
    HRESULT CreateChild(ICertificate* pParent, ICertificate** ppChild) override;
    HRESULT GetCertificateByIndex(ULONG dwIndex, ICertificate** ppCertificate) override;
    HRESULT GetCertificatesCount(ULONG* pdwCount) override;
    // On a failure ppInvCert can name the offending entry; it is borrowed from the list.
    HRESULT Verify(ISecurity* puSecurity, LONG bCheckTimeX509, ICertificate** ppInvCert) override;
    HRESULT GetRegEditorCertByList(ICertificate** ppCertificate) override;
    HRESULT GetRegEditorCertById(char* lpszId, ICertificate** ppCertificate) override;
    HRESULT GetMemMaster(ICertificate** ppMaster) override;
    HRESULT AddCertificate(ICertificate* pCertificate) override;
    HRESULT RemoveCertByIndex(ULONG dwIndex) override;
    HRESULT ClearAll() override;
    HRESULT LoadMemMaster(MASTER_TYPE masterType) override;
    HRESULT ImportX509(BYTE* pCertX509BinaryData, ULONG dwDataSize) override;
    HRESULT GetSysCertByIndex(ULONG dwIndex, BYTE** syspCert) override;
    HRESULT GetX509BinaryData(BYTE* pX509, BYTE** buffX509, ULONG* buffX509Size) override;
    HRESULT ReleaseSysCert(BYTE* pSystemCert) override;
    HRESULT IsX509CertList(LONG* pbIsX509) override;
    HRESULT VerifyGetX509Issuer(BYTE* subjCert, BYTE** issuerCert) override;
    HRESULT ImportX509FromFile(LPWSTR lpwFileName, LONG bMustPrk) override;

private:
    // A registered certificate as a new object that the caller owns.
    HRESULT handOutRegistered(const StoredCertificate& stored, ICertificate** ppCertificate);

    // Held by value, so its entries, retired certificates and contexts go with this object.
    // Callers must drop borrowed pointers before they release it.
    CCertList list_;
};

} // namespace corvane::services
