// Keys and X509 certificates made by a test: any names, dates and digests, signed by any key, written as
// PEM, DER, PKCS#7 or PEM keys, and placed into the suite's store folders as a user would copy them there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct evp_pkey_st;
struct x509_st;

namespace corvane::x509testing {

using Key = std::shared_ptr<evp_pkey_st>;

Key rsaKey(); // 2048 bits
Key ecKey();  // P-256

inline constexpr int64_t kDay = 86400;
int64_t now();

struct Spec {
    // (short name or dotted object identifier, UTF-8 value), in encoded order; "+" as the name joins the
    // next attribute to the previous relative name.
    std::vector<std::pair<std::string, std::string>> subject;
    int64_t notBefore = 0; // 0: an hour ago
    int64_t notAfter = 0;  // 0: in a year
    // basicConstraints CA:TRUE (with pathLen when not negative) or CA:FALSE; none at all without
    // `constrained`.
    bool ca = false;
    int pathLength = -1;
    bool constrained = true;
    // The keyUsage extension's value (empty: none).
    std::string keyUsage;
    std::string digest = "SHA256";
    uint64_t serial = 0; // 0: a random one
    // E-mail addresses of a subjectAltName extension (none: no extension).
    std::vector<std::string> emailAltNames;
    // The nameConstraints extension in OpenSSL's configuration form, such as
    // "critical,permitted;email:corvane.test" (empty: none).
    std::string nameConstraints;
    // A critical extension of an object identifier that no verifier knows.
    bool unknownCriticalExtension = false;
};

// A certification authority (keyCertSign and cRLSign), or an end certificate without keyUsage, called
// `commonName`.
Spec authority(const std::string& commonName);
Spec endEntity(const std::string& commonName);

class TestCertificate {
public:
    TestCertificate() = default;
    TestCertificate(std::shared_ptr<x509_st> certificate, Key key)
        : certificate_(std::move(certificate)), key_(std::move(key)) {}

    x509_st* x509() const { return certificate_.get(); }
    const Key& key() const { return key_; }
    std::vector<uint8_t> der() const;
    std::string pem() const;
    // SHA-1 of the DER bytes, lower-case hex.
    std::string thumbprint() const;

private:
    std::shared_ptr<x509_st> certificate_;
    Key key_;
};

// Signed by `issuer`'s key (self-signed when it is null), or by `signer` when that is given, so that a
// certificate can name an issuer whose key did not sign it.
TestCertificate issue(const Spec& spec, Key subjectKey, const TestCertificate* issuer, Key signer = nullptr);

// Files.
void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void writeFile(const std::filesystem::path& file, const std::string& text);
std::vector<uint8_t> readFile(const std::filesystem::path& file);
std::string pemOf(const std::vector<TestCertificate>& certificates);
std::vector<uint8_t> pkcs7Of(const std::vector<TestCertificate>& certificates);
// The key as PKCS#8 PEM, enciphered with AES-256 when a password is given.
std::string keyPem(const Key& key, const std::string& password = {});

// The folder of a system store in the test's data home; the certificate copied into it as "<name>.pem".
std::filesystem::path storeFolder(const std::string& store);
void placeInStore(const std::string& store, const TestCertificate& certificate, const std::string& name = {});

// A file in the test's temporary folder.
std::filesystem::path tempPath(const std::string& name);

} // namespace corvane::x509testing
