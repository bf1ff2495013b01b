// The walk from a certificate up to a trust anchor, one issuer at a time, with the checks of
// CertGetIssuerCertificateFromStore: the issuer's key verifies the subject's signature, and the subject is
// within its dates. A chain is good only when it ends in a self-signed certificate of the anchor store
// (the user's "ROOT") that is itself within its dates.
#pragma once

#include "corvane/crypto/certstore.h"

#include <span>
#include <vector>

namespace corvane::crypto {

enum class ChainVerdict {
    Anchored,
    // No issuer, a chain that ends in a certificate that is not an anchor, a loop or too long a chain.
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

// Each issuer comes from the first of `issuerStores` (null ones are passed over) that holds a certificate
// with the issuer's name whose key verifies the subject's signature and that is not in the chain yet;
// when none verifies, the first so named is the issuer and the verdict IssuerSignatureBad.
IssuerChain walkIssuerChain(PCCERT_CONTEXT subject, std::span<const HCERTSTORE> issuerStores,
                            HCERTSTORE anchors);

// The walk through the user's stores as they are now: issuers from `callerStore` (when given), "CA" and
// "ROOT", anchors in "ROOT".
IssuerChain walkSystemChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore = nullptr);

} // namespace corvane::crypto
