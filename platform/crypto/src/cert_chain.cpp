#include "corvane/crypto/cert_chain.h"

#include "cert_objects.h"

#include <algorithm>

namespace corvane::crypto {

namespace {

using Thumbprint = std::array<BYTE, 20>;

struct Candidate {
    PCCERT_CONTEXT context = nullptr;
    DWORD failed = 0;
};

Thumbprint thumbprintOf(PCCERT_CONTEXT context) {
    const auto held = contextOf(context);
    return held ? held->entry->certificate->thumbprint() : Thumbprint{};
}

// The issuer of `subject` from `store` whose signature check passes and that is not in `chain`; the first
// issuer so named (whatever its checks) goes to `firstNamed` when that is still empty.
Candidate verifiedIssuer(HCERTSTORE store, PCCERT_CONTEXT subject, const std::vector<Thumbprint>& chain,
                         Candidate& firstNamed) {
    PCCERT_CONTEXT candidate = nullptr;
    for (;;) {
        DWORD flags = CERT_STORE_SIGNATURE_FLAG | CERT_STORE_TIME_VALIDITY_FLAG;
        candidate = CertGetIssuerCertificateFromStore(store, subject, candidate, &flags);
        if (!candidate)
            return {};
        if (std::find(chain.begin(), chain.end(), thumbprintOf(candidate)) != chain.end())
            continue;
        if (!(flags & CERT_STORE_SIGNATURE_FLAG))
            return {candidate, flags};
        if (!firstNamed.context)
            firstNamed = {CertDuplicateCertificateContext(candidate), flags};
    }
}

// Whether the self-signed `top` is an anchor of `anchors`.
bool isAnchor(HCERTSTORE anchors, PCCERT_CONTEXT top) {
    const Thumbprint thumbprint = thumbprintOf(top);
    CRYPT_HASH_BLOB blob{DWORD(thumbprint.size()), const_cast<BYTE*>(thumbprint.data())};
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(anchors, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
    CertFreeCertificateContext(found);
    return found != nullptr;
}

} // namespace

IssuerChain walkIssuerChain(PCCERT_CONTEXT subject, std::span<const HCERTSTORE> issuerStores,
                            HCERTSTORE anchors) {
    IssuerChain chain;
    if (!contextOf(subject))
        return chain;
    std::vector<Thumbprint> walked{thumbprintOf(subject)};
    for (PCCERT_CONTEXT current = subject; walked.size() <= kMaxChainLinks;) {
        const auto held = contextOf(current);
        const X509Certificate& certificate = *held->entry->certificate;
        if (certificate.selfSigned()) {
            if (!isAnchor(anchors, current))
                chain.verdict = ChainVerdict::IssuerNotFound;
            else
                chain.verdict =
                    certificate.within(secondsNow()) ? ChainVerdict::Anchored : ChainVerdict::OutsideValidity;
            return chain;
        }
        Candidate firstNamed, issuer;
        for (HCERTSTORE store : issuerStores) {
            if (store && (issuer = verifiedIssuer(store, current, walked, firstNamed)).context)
                break;
        }
        if (!issuer.context) {
            if (firstNamed.context)
                chain.issuers.push_back(firstNamed.context);
            chain.verdict =
                firstNamed.context ? ChainVerdict::IssuerSignatureBad : ChainVerdict::IssuerNotFound;
            return chain;
        }
        CertFreeCertificateContext(firstNamed.context);
        chain.issuers.push_back(issuer.context);
        if (issuer.failed & CERT_STORE_TIME_VALIDITY_FLAG) {
            chain.verdict = ChainVerdict::OutsideValidity;
            return chain;
        }
        walked.push_back(thumbprintOf(issuer.context));
        current = issuer.context;
    }
    chain.verdict = ChainVerdict::IssuerNotFound;
    return chain;
}

IssuerChain walkSystemChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore) {
    HCERTSTORE authorities = CertOpenSystemStoreA(0, "CA");
    HCERTSTORE roots = CertOpenSystemStoreA(0, "ROOT");
    const HCERTSTORE stores[] = {callerStore, authorities, roots};
    IssuerChain chain = walkIssuerChain(subject, stores, roots);
    CertCloseStore(authorities, 0);
    CertCloseStore(roots, 0);
    return chain;
}

} // namespace corvane::crypto
