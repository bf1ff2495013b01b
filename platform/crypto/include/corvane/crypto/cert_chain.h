// The chain from a certificate up to a trust anchor, built and judged by OpenSSL's verifier
// (X509_verify_cert) as `openssl verify -CAfile <anchors> -untrusted <others>` judges it: each issuer's
// key verifies the certificate below it, every certificate is within its dates at the suite's time, each
// issuer may issue (basicConstraints, keyUsage, pathLen), names keep within their issuers' name
// constraints and no certificate carries a critical extension the verifier does not know. A chain holds at
// most kMaxChainLinks certificates, the subject and its anchor included.
#pragma once

#include "corvane/crypto/certstore.h"

#include <span>
#include <vector>

namespace corvane::crypto {

enum class ChainVerdict {
    Anchored,
    // No issuer for a certificate, a chain that ends in a certificate that is not an anchor, an issuer that
    // may not issue, a loop or too long a chain.
    IssuerNotFound,
    // An issuer's key does not verify the signature of the certificate below it.
    IssuerSignatureBad,
    // A certificate of the chain is outside its dates.
    OutsideValidity,
    // A certificate refused in itself: a critical extension the verifier does not know, a name outside its
    // issuers' name constraints, and the like.
    CertificateRefused,
};

inline constexpr size_t kMaxChainLinks = 16;

struct IssuerChain {
    ChainVerdict verdict = ChainVerdict::IssuerNotFound;
    // The certificates above the subject as far as the verifier built the chain, the subject's issuer
    // first, also when it failed; contexts the caller frees.
    std::vector<PCCERT_CONTEXT> issuers;
    // The place in the chain a failure concerns: 0 the subject, n its n-th issuer. For an issuer that is
    // missing, the place it would have had; for an issuer that may not issue, the certificate below it.
    size_t failedLink = 0;
};

enum class AnchorRule {
    // The chain ends at a self-signed certificate of the anchors.
    SelfSigned,
    // Any certificate of the anchors ends it (OpenSSL's partial chain).
    AnyCertificate,
};

// The anchors are the certificates of `anchors`, the untrusted ones those of `untrusted` in order (null
// stores are passed over). Issuers are contexts of the store that offered them.
IssuerChain verifyChain(PCCERT_CONTEXT subject, std::span<const HCERTSTORE> untrusted, HCERTSTORE anchors,
                        AnchorRule rule = AnchorRule::SelfSigned);

enum class Authorities {
    // The user's "CA" follows the caller's store among the untrusted certificates.
    FromCa,
    // Only the caller's store offers them.
    CallerOnly,
};

// The user's stores as they are now: anchors in "ROOT", untrusted certificates from `callerStore` (when
// given) and "CA" as `authorities` says.
IssuerChain walkSystemChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore = nullptr,
                            Authorities authorities = Authorities::FromCa);

} // namespace corvane::crypto
