// One parsed X509 certificate, shared read-only by every store and context that holds it: its DER bytes
// as they came, its thumbprint and its dates.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct x509_st;

namespace corvane::crypto {

class X509Certificate {
public:
    // Null unless `der` is exactly one DER certificate.
    static std::shared_ptr<const X509Certificate> fromDer(std::span<const BYTE> der);
    // Takes a reference of its own to `certificate`; null when it cannot be encoded.
    static std::shared_ptr<const X509Certificate> fromX509(x509_st* certificate);

    ~X509Certificate();
    X509Certificate(const X509Certificate&) = delete;
    X509Certificate& operator=(const X509Certificate&) = delete;

    x509_st* x509() const { return x509_; }
    const std::vector<BYTE>& der() const { return der_; }
    const std::array<BYTE, 20>& thumbprint() const { return thumbprint_; }
    int64_t notBefore() const { return notBefore_; }
    int64_t notAfter() const { return notAfter_; }

    // The subject's name is the issuer's and the certificate's own key verifies its signature.
    bool selfSigned() const;
    // Whether `issuer`'s key verifies this certificate's signature.
    bool signedBy(const X509Certificate& issuer) const;
    // The subject's name is the issuer's (a renewed authority's link to its older key, for one).
    bool selfIssued() const;

private:
    X509Certificate(x509_st* certificate, std::vector<BYTE> der);

    x509_st* x509_;
    std::vector<BYTE> der_;
    std::array<BYTE, 20> thumbprint_{};
    int64_t notBefore_ = 0;
    int64_t notAfter_ = 0;
};

using CertificatePtr = std::shared_ptr<const X509Certificate>;

// Seconds since 1970 now.
int64_t secondsNow();

} // namespace corvane::crypto
