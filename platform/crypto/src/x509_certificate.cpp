/*
 * Parses DER certificates into immutable objects that carry their bytes, SHA-1 thumbprint and
 * validity dates, and checks names and signatures through OpenSSL. Both factories end in fromDer,
 * which hands out an object only when its dates could be read.
 */
#include "x509_certificate.h"

#include <ctime>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace corvane::crypto {

namespace {

// Seconds from 1970 to `time`; nothing when the time cannot be read.
std::optional<int64_t> secondsOf(const ASN1_TIME* time) {
    // Made once and kept for the life of the process.
    static ASN1_TIME* const epoch = ASN1_TIME_set(nullptr, 0);
    int days = 0, seconds = 0;
    if (!time || !epoch || !ASN1_TIME_diff(&days, &seconds, epoch, time))
        return std::nullopt;
    // One day and one hour after the epoch is 1 * 86400 + 3600 = 90000; earlier times come out
    // negative. Widening first matters from 2038 on, when the product no longer fits 32 bits.
    return int64_t(days) * 86400 + seconds;
}

} // namespace

int64_t secondsNow() {
    return int64_t(std::time(nullptr));
}

X509Certificate::X509Certificate(X509* certificate, std::vector<BYTE> der)
    : x509_(certificate), der_(std::move(der)) {
    // Hashes der_ and not the parameter, which has already been moved from.
    unsigned size = 0;
    EVP_Digest(der_.data(), der_.size(), thumbprint_.data(), &size, EVP_sha1(), nullptr);
}

X509Certificate::~X509Certificate() {
    X509_free(x509_);
}

std::shared_ptr<const X509Certificate> X509Certificate::fromDer(std::span<const BYTE> der) {
    if (der.empty() || der.size() > size_t(INT32_MAX))
        return nullptr;
    const unsigned char* at = der.data();
    X509* parsed = d2i_X509(nullptr, &at, long(der.size()));
    if (!parsed)
        return nullptr;
    // d2i_X509 moves `at` past what it parsed, so stopping short of the end means trailing bytes.
    if (at != der.data() + der.size()) {
        X509_free(parsed);
        return nullptr;
    }
    const auto notBefore = secondsOf(X509_get0_notBefore(parsed));
    const auto notAfter = secondsOf(X509_get0_notAfter(parsed));
    if (!notBefore || !notAfter) {
        X509_free(parsed);
        return nullptr;
    }
    // From here the object owns `parsed`, so no later path may free it.
    std::shared_ptr<X509Certificate> made(new X509Certificate(parsed, {der.begin(), der.end()}));
    made->notBefore_ = *notBefore;
    made->notAfter_ = *notAfter;
    return made;
}

std::shared_ptr<const X509Certificate> X509Certificate::fromX509(X509* certificate) {
    unsigned char* encoded = nullptr;
    const int length = i2d_X509(certificate, &encoded);
    if (length <= 0)
        return nullptr;
    // Parsing the encoding again gives the new object an X509 of its own; the caller keeps
    // `certificate`.
    auto made = fromDer({encoded, size_t(length)});
    OPENSSL_free(encoded);
    return made;
}

bool X509Certificate::selfSigned() const {
    return selfIssued() && signedBy(*this);
}

bool X509Certificate::signedBy(const X509Certificate& issuer) const {
    EVP_PKEY* key = X509_get0_pubkey(issuer.x509_);
    // Checks the signature alone: names, dates and the issuer's right to sign are not looked at.
    return key && X509_verify(x509_, key) == 1;
}

bool X509Certificate::selfIssued() const {
    return X509_NAME_cmp(X509_get_subject_name(x509_), X509_get_issuer_name(x509_)) == 0;
}

} // namespace corvane::crypto
