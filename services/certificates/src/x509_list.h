// The X509 operations of a certificate list: importing a system certificate with its chain of issuers
// (from bytes or a file), rebuilding the contexts of a stored X509 list, the stripped form in which an
// X509 list is stored, its verification, role names, and the lookups a caller makes in the stores.
//
// OpenSSL's verifier decides every chain (see the crypto layer's cert_chain.h): an import succeeds only for
// a chain of at least two certificates that ends at a self-signed certificate of "ROOT"; a failed import
// leaves the list empty. Imports, rebuilds and verifications read the stores anew; the lookups of a caller
// see them as the list first read them.
#pragma once

#include "cert_list.h"
#include "corvane/crypto/cert_chain.h"
#include "corvane/services/security.h"

#include <span>

namespace corvane::services {

class CX509List {
public:
    explicit CX509List(CCertList& list) : list_(list) {}

    // Whether certificate 0 has an "X509 pointer" field.
    bool isX509List();
    // Also requires that certificate 0 or 1 stand for an X509 certificate.
    bool standsForX509List();

    // Replaces the list by the chain of the certificate in `data`: a serialized store whose first
    // certificate is one of "MY" (its copy there is taken), or one DER certificate.
    HRESULT importData(std::span<const BYTE> data);
    // Replaces the list by the chain of the last certificate of the file; with `mustBePersonal` that
    // certificate must be one of "MY".
    HRESULT importFile(const WCHAR* fileName, bool mustBePersonal);

    // Gives the certificates of a stored X509 list their contexts again (certificate 0 keeps none) and
    // names their roles. The last certificate is rebuilt too unless it is the suite's own certificate of
    // a signer, so that an imported list reads back with the contexts and roles it was stored with.
    HRESULT rebuild();
    // The list as an X509 list is stored: every certificate but the last without values, certificates 1
    // to the second-to-last keeping their "X509 buffer". The list itself is not changed.
    HRESULT strippedCopy(std::vector<StoredCertificate>& stored);

    // The chain of an X509 list, a last own certificate of a signer checked against the X509
    // certificate before it; a failure names the certificate it concerns in `invalid`. The X509 end
    // certificate is verified under the anchors of "ROOT" with the list's other certificates as the
    // untrusted ones, and the path must be the list's own: a certificate whose issuer in the list is not
    // the one the verifier took is named as one without an issuer.
    HRESULT verify(ISecurity* security, LONG checkTime, ICertificate** invalid);

    // A new context (handed out) of the certificate at `index` of "MY".
    HRESULT personalByIndex(ULONG index, BYTE** context);
    // The walk from `subject`; its issuer, when one is found, is handed out.
    HRESULT issuerOf(BYTE* subject, BYTE** issuer);

private:
    // The certificates of `subject`'s chain, root first; takes `subject` over.
    HRESULT importChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore);
    // Empties certificate 0's "X509 buffer" and names the roles of a new import.
    HRESULT finishImport();
    HRESULT nameRoles(bool signerLast);
    // Whether the last certificate is a signer's own X509 certificate ("X509Signer" not 0).
    bool signerLast();
    // Whether the last certificate is one of the chain's X509 certificates, not the suite's own
    // certificate of a signer that an X509 certificate signed.
    bool x509Last();
    // The verification of the end certificate at `start` with the list's certificates before it.
    crypto::IssuerChain verifyOwnPath(PCCERT_CONTEXT end, ULONG start);
    HRESULT ownPathResult(const crypto::IssuerChain& chain, ULONG start, ICertificate** invalid);
    // Fills certificate 0 by the name of certificate 1's issuer, from that issuer when the stores have it.
    HRESULT describeRoot();
    void empty();

    CCertList& list_;
};

} // namespace corvane::services
