// The walk from a certificate up to a trust anchor, one issuer at a time, with the checks of
// CertGetIssuerCertificateFromStore: the issuer's key verifies the subject's signature, and the subject is
// within its dates; and the issuer may issue (see mayIssue), so that the holder of an end certificate
// cannot vouch for names of his own making. A chain is good only when it ends in a self-signed
// certificate of the anchor store (the user's "ROOT") that is itself within its dates.
#pragma once

#include "corvane/crypto/certstore.h"

#include <span>
#include <vector>

namespace corvane::crypto {

enum class ChainVerdict {
    Anchored,
    // No issuer (or none that may issue), a chain that ends in a certificate that is not an anchor, a loop
    // or too long a chain.
    IssuerNotFound,
    // The issuer named by the subject does not verify its signature.
    IssuerSignatureBad,
    // A certificate of the chain is outside its dates.
    OutsideValidity,
};

// Certificates a chain may hold, its subject included.
inline constexpr size_t kMaxChainLinks = 16;

struct IssuerChain {
    ChainVerdict verdict = ChainVerdict::IssuerNotFound;
    // The issuers found, the subject's own first (also the one that failed a check); contexts the caller
    // frees.
    std::vector<PCCERT_CONTEXT> issuers;
};

// Whether `issuer` may sign certificates with `below` under it: the certificate authorities of the path
// between it and the end certificate (which is not among them), in any order. As `openssl verify` decides:
// X509_check_ca passes, so keyCertSign is set where keyUsage is present; by basicConstraints CA unless the
// issuer is self-signed (the anchor); and its pathLen, when it has one, is at least the number of `below`
// that are not self-issued. False for a context that is not live.
bool mayIssue(PCCERT_CONTEXT issuer, std::span<const PCCERT_CONTEXT> below);

// Each issuer comes from the first of `issuerStores` (null ones are passed over) that holds a certificate
// with the issuer's name whose key verifies the subject's signature, that may issue with the chain's
// issuers so far below it, and that is not in the chain yet. When a certificate so named verifies but may
// not issue, the verdict is IssuerNotFound; when none verifies, the first so named is the issuer and the
// verdict IssuerSignatureBad.
IssuerChain walkIssuerChain(PCCERT_CONTEXT subject, std::span<const HCERTSTORE> issuerStores,
                            HCERTSTORE anchors);

// The walk through the user's stores as they are now: issuers from `callerStore` (when given), "CA" and
// "ROOT", anchors in "ROOT".
IssuerChain walkSystemChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore = nullptr);

} // namespace corvane::crypto
