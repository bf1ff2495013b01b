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

// What the search of the stores for a subject's issuer met.
struct Search {
    // The first certificate with the issuer's name, whatever its checks.
    Candidate firstNamed;
    // A certificate with the issuer's name verified the subject but may not issue.
    bool refused = false;
};

// The issuer of `subject` from `store` whose signature check passes, that may issue with `below` under it
// and that is not in `chain`.
Candidate verifiedIssuer(HCERTSTORE store, PCCERT_CONTEXT subject, const std::vector<Thumbprint>& chain,
                         std::span<const PCCERT_CONTEXT> below, Search& search) {
    PCCERT_CONTEXT candidate = nullptr;
    for (;;) {
        DWORD flags = CERT_STORE_SIGNATURE_FLAG | CERT_STORE_TIME_VALIDITY_FLAG;
        candidate = CertGetIssuerCertificateFromStore(store, subject, candidate, &flags);
        if (!candidate)
            return {};
        if (std::find(chain.begin(), chain.end(), thumbprintOf(candidate)) != chain.end())
            continue;
        const bool verified = !(flags & CERT_STORE_SIGNATURE_FLAG);
        if (verified && mayIssue(candidate, below))
            return {candidate, flags};
        search.refused = search.refused || verified;
        if (!search.firstNamed.context)
            search.firstNamed = {CertDuplicateCertificateContext(candidate), flags};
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

bool mayIssue(PCCERT_CONTEXT issuer, std::span<const PCCERT_CONTEXT> below) {
    const auto held = contextOf(issuer);
    if (!held)
        return false;
    size_t counted = 0;
    for (PCCERT_CONTEXT authority : below) {
        const auto link = contextOf(authority);
        if (!link)
            return false;
        counted += link->entry->certificate->selfIssued() ? 0 : 1;
    }
    return held->entry->certificate->mayIssue(counted);
}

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
        Search search;
        Candidate issuer;
        for (HCERTSTORE store : issuerStores) {
            if (store && (issuer = verifiedIssuer(store, current, walked, chain.issuers, search)).context)
                break;
        }
        if (!issuer.context) {
            const bool signatureBad = search.firstNamed.context && !search.refused;
            if (signatureBad)
                chain.issuers.push_back(search.firstNamed.context);
            else
                CertFreeCertificateContext(search.firstNamed.context);
            chain.verdict = signatureBad ? ChainVerdict::IssuerSignatureBad : ChainVerdict::IssuerNotFound;
            return chain;
        }
        CertFreeCertificateContext(search.firstNamed.context);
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
