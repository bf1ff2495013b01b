/*
 * Turns the bytes of a certificate file into certificate objects, and a list of certificates back
 * into a serialized store. Each reader tells "not this format" apart from "this format, but empty"
 * where the format allows it, and readCertificateFile depends on that when it tries them in turn.
 * OpenSSL parses the PKCS#7 and PEM forms, and its error queue is cleared afterwards because
 * failed attempts are a normal part of the search.
 */
#include "cert_encodings.h"

#include "corvane/base/little_endian.h"
#include "corvane/crypto/certstore.h"

#include <climits>
#include <fstream>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

namespace corvane::crypto {

namespace {

constexpr DWORD kStoreMagic = 0x54524543; // "CERT"
constexpr DWORD kCertificateElement = 32;
constexpr DWORD kElementEncoding = X509_ASN_ENCODING;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The BIO reads the caller's bytes in place, so they must outlive it. OpenSSL takes the length as
// an int; a longer input gives null, which the callers treat as unreadable.
Bio memoryBio(std::span<const BYTE> bytes) {
    if (bytes.size() > size_t(INT_MAX))
        return nullptr;
    return Bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
}

// Accepts a null message and any content type, but only signed data yields certificates. One
// unusable certificate refuses the whole message.
std::optional<std::vector<CertificatePtr>> certificatesOf(PKCS7* message) {
    if (!message || OBJ_obj2nid(message->type) != NID_pkcs7_signed || !message->d.sign)
        return std::nullopt;
    std::vector<CertificatePtr> certificates;
    STACK_OF(X509)* held = message->d.sign->cert;
    // A message without certificates has a null stack, for which sk_X509_num returns -1; the loop
    // is then skipped and the result is an empty list.
    for (int i = 0; i < sk_X509_num(held); ++i) {
        auto certificate = X509Certificate::fromX509(sk_X509_value(held, i));
        if (!certificate)
            return std::nullopt;
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

} // namespace

std::optional<std::vector<CertificatePtr>> readSerializedStore(std::span<const BYTE> bytes) {
    ByteReader in(bytes);
    // A read that ran out of bytes compares unequal to any value, so input shorter than the 8-byte
    // header is refused here too.
    if (in.dword() != DWORD(0) || in.dword() != kStoreMagic)
        return std::nullopt;
    std::vector<CertificatePtr> certificates;
    while (in.left() > 0) {
        const auto id = in.dword();
        const auto encoding = in.dword();
        const auto length = in.dword();
        // Checking the last of the three reads is enough: a failed read consumes nothing, so if id
        // or encoding had too few bytes, length has too few as well.
        if (!length)
            return std::nullopt;
        // Three zeros mark the end, and bytes after them are ignored. Input that stops exactly
        // between two elements is accepted as well, through the return after the loop.
        if (*id == 0 && *encoding == 0 && *length == 0)
            return certificates;
        const auto value = in.bytes(*length);
        if (!value)
            return std::nullopt;
        if (*id != kCertificateElement)
            continue;
        auto certificate = X509Certificate::fromDer(*value);
        if (!certificate)
            return std::nullopt;
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

// Writes the form readSerializedStore reads. One certificate of 500 bytes gives 8 for the header,
// 12 + 500 for the element and 12 for the end mark, 532 in all.
std::vector<BYTE> writeSerializedStore(std::span<const CertificatePtr> certificates) {
    std::vector<BYTE> out;
    putDword(out, 0);
    putDword(out, kStoreMagic);
    for (const auto& certificate : certificates) {
        putDword(out, kCertificateElement);
        putDword(out, kElementEncoding);
        putDword(out, DWORD(certificate->der().size()));
        putBytes(out, certificate->der());
    }
    for (int i = 0; i < 3; ++i)
        putDword(out, 0);
    return out;
}

std::optional<std::vector<CertificatePtr>> readPkcs7(std::span<const BYTE> bytes) {
    if (bytes.empty() || bytes.size() > size_t(LONG_MAX))
        return std::nullopt;
    const unsigned char* at = bytes.data();
    PKCS7* message = d2i_PKCS7(nullptr, &at, long(bytes.size()));
    // d2i_PKCS7 moves `at` past what it parsed. Bytes left over mean the input is not exactly one
    // DER message, so that result is dropped and PEM is tried.
    if (message && at != bytes.data() + bytes.size()) {
        PKCS7_free(message);
        message = nullptr;
    }
    if (!message) {
        const Bio bio = memoryBio(bytes);
        message = bio ? PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    }
    ERR_clear_error();
    auto certificates = certificatesOf(message);
    PKCS7_free(message);
    return certificates;
}

std::vector<CertificatePtr> readPemCertificates(std::span<const BYTE> bytes) {
    std::vector<CertificatePtr> certificates;
    const Bio bio = memoryBio(bytes);
    // Each read goes on where the last one stopped, and a null read ends the loop. Reaching the
    // end of the data also leaves an error queued, which is cleared below.
    while (bio) {
        X509* read = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!read)
            break;
        if (auto certificate = X509Certificate::fromX509(read))
            certificates.push_back(std::move(certificate));
        // fromX509 does not take over the X509 it is given, so it is freed here whether or not it
        // was accepted.
        X509_free(read);
    }
    ERR_clear_error();
    return certificates;
}

std::vector<CertificatePtr> readCertificateFile(std::span<const BYTE> bytes) {
    // A serialized store or PKCS#7 message that parses settles the matter even when it holds no
    // certificates. An empty PEM result only means that no block was found, so the DER attempt
    // still follows.
    if (auto stored = readSerializedStore(bytes))
        return std::move(*stored);
    if (auto message = readPkcs7(bytes))
        return std::move(*message);
    if (auto pem = readPemCertificates(bytes); !pem.empty())
        return pem;
    if (auto single = X509Certificate::fromDer(bytes))
        return {std::move(single)};
    ERR_clear_error();
    return {};
}

} // namespace corvane::crypto
