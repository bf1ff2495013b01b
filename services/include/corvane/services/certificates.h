// ICertificate (a field list with signing and verifying) and IEnumCertificate (a certificate list).
// Certificate contexts are system certificate contexts of the caller's process, passed as byte pointers.
#pragma once

#include "corvane/services/fields.h"
#include "corvane/services/security.h"

// The methods take their virtual table slots in declaration order, after those of IFields. Callers
// built against this order break if a method is moved or inserted, so the order is part of the
// interface.
struct ICertificate : IFields {
    virtual HRESULT SetFromOld(LONG bFromOld) = 0;
    virtual HRESULT Verify(ISecurity* puSecurity, ICertificate* certParent, LONG bCheckTimeX509) = 0;
    virtual HRESULT GetFromOld(LONG* pbFromOld) = 0;
    // Takes the private key as bytes with a length, whereas SignX509 gets only the Security object
    // and the parent certificate.
    virtual HRESULT Sign(ISecurity* puSecurity, BYTE* lpPrivateKey, ULONG dwPrivateKeyLen) = 0;
    virtual HRESULT SignX509(ISecurity* puSecurity, ICertificate* pCertParent) = 0;
    virtual HRESULT VerifyX509(ISecurity* puSecurity, ICertificate* pParentCert, LONG bCheckTimeX509) = 0;
    virtual HRESULT VerifyX509ByIssuer(ISecurity* puSecurity, ICertificate* pParentCert) = 0;
    // TR_Undefined is 3, so a nonzero mode does not mean trusted; compare with the named values.
    virtual HRESULT GetTrustMode(TRUST_MODE* pTrustMode) = 0;
    // The signature and its length come back separately, and VerifyTextX509 needs both again.
    virtual HRESULT SignTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE** ppSignature,
                                 ULONG* pdwSigLen) = 0;
    virtual HRESULT VerifyTextX509(ISecurity* puSecurity, LPWSTR lpszText, BYTE* pSignature,
                                   ULONG dwSigLen) = 0;
};
CORVANE_INTERFACE(ICertificate, IFields, IID_ICertificate)

struct IEnumCertificate : IUnknown {
    virtual HRESULT SetTrusted() = 0;
    virtual HRESULT GetData(RAW_SIGNDATA** ppData, ICertificate* pCertIn) = 0;
    virtual HRESULT SetData(RAW_SIGNDATA* pData) = 0;
    // gsWhich selects the certificate by its relation to pCertThis, such as its parent, its child
    // or the master.
    virtual HRESULT GetCertificate(GS_CERT gsWhich, ICertificate* pCertThis,
                                   ICertificate** ppCertificate) = 0;
    virtual HRESULT CreateChild(ICertificate* pParent, ICertificate** ppChild) = 0;
    virtual HRESULT GetCertificateByIndex(ULONG dwIndex, ICertificate** ppCertificate) = 0;
    virtual HRESULT GetCertificatesCount(ULONG* pdwCount) = 0;
    virtual HRESULT Verify(ISecurity* puSecurity, LONG bCheckTimeX509, ICertificate** ppInvCert) = 0;
    virtual HRESULT GetRegEditorCertByList(ICertificate** ppCertificate) = 0;
    virtual HRESULT GetRegEditorCertById(char* lpszId, ICertificate** ppCertificate) = 0;
    virtual HRESULT GetMemMaster(ICertificate** ppMaster) = 0;
    virtual HRESULT AddCertificate(ICertificate* pCertificate) = 0;
    virtual HRESULT RemoveCertByIndex(ULONG dwIndex) = 0;
    virtual HRESULT ClearAll() = 0;
    virtual HRESULT LoadMemMaster(MASTER_TYPE masterType) = 0;
    // Takes encoded bytes, hence the size; the BYTE pointers of the system certificate methods
    // below are contexts and come without one.
    virtual HRESULT ImportX509(BYTE* pCertX509BinaryData, ULONG dwDataSize) = 0;
    // The result points to a context structure, not to an encoded certificate, so it must not be
    // read or copied as a byte array. GetX509BinaryData is the call that yields bytes with a size,
    // and ReleaseSysCert takes the context back.
    virtual HRESULT GetSysCertByIndex(ULONG dwIndex, BYTE** syspCert) = 0;
    virtual HRESULT GetX509BinaryData(BYTE* pX509, BYTE** buffX509, ULONG* buffX509Size) = 0;
    virtual HRESULT ReleaseSysCert(BYTE* pSystemCert) = 0;
    virtual HRESULT IsX509CertList(LONG* pbIsX509) = 0;
    virtual HRESULT VerifyGetX509Issuer(BYTE* subjCert, BYTE** issuerCert) = 0;
    virtual HRESULT ImportX509FromFile(LPWSTR lpwFileName, LONG bMustPrk) = 0;
};
CORVANE_INTERFACE(IEnumCertificate, IUnknown, IID_IEnumCertificate)
