/*
 * Builds keys and X509 certificates with OpenSSL and writes them as DER, PEM or PKCS#7 for tests.
 * A Spec, often started by authority() or endEntity(), goes into issue(), which fills in names,
 * dates and extensions and signs last; the result carries its key, so it can serve as the issuer
 * of the next certificate. Most OpenSSL failures pass through check() and become exceptions, so a
 * test stops where its material could not be made. The store helpers write the PEM form under the
 * application's data folder.
 */
#include "corvane/x509testing/test_certificates.h"

#include "corvane/base/data_folder.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <sys/stat.h>

namespace corvane::x509testing {

namespace {

// Takes ownership of the raw key; the shared pointer frees it with EVP_PKEY_free when the last Key
// goes.
Key ownKey(EVP_PKEY* key) {
    if (!key)
        throw std::runtime_error("key generation failed");
    return Key(key, EVP_PKEY_free);
}

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

void setTime(ASN1_TIME* field, int64_t seconds) {
    check(ASN1_TIME_set(field, time_t(seconds)) != nullptr, "time out of range");
}

// The caller frees the returned name. A "+" entry adds nothing itself, it only marks the next one:
// O, "+", CN gives one relative name holding both attributes, while O, CN gives two.
X509_NAME* nameOf(const std::vector<std::pair<std::string, std::string>>& parts) {
    X509_NAME* name = X509_NAME_new();
    bool joinNext = false;
    for (const auto& [field, value] : parts) {
        if (field == "+") {
            joinNext = true;
            continue;
        }
        // The -1 before the last argument appends at the end; the last argument is -1 to join the
        // previous relative name and 0 to start a new one.
        const int added = X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                                     reinterpret_cast<const unsigned char*>(value.data()),
                                                     int(value.size()), -1, joinNext ? -1 : 0);
        check(added == 1, "name entry refused");
        joinNext = false;
    }
    return name;
}

// `value` is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". No configuration
// database is attached, so a value cannot refer to a section of one.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, so the extension made here is still freed below.
    check(extension && X509_add_ext(certificate, extension, -1) == 1, "extension refused");
    X509_EXTENSION_free(extension);
}

// An extension under an object identifier of a private arc that no verifier knows, holding an ASN.1 NULL.
void addUnknownCriticalExtension(X509* certificate) {
    static const unsigned char null[] = {0x05, 0x00};
    // The 1 accepts only the dotted form, not a name.
    ASN1_OBJECT* type = OBJ_txt2obj("1.3.6.1.4.1.59999.59.1", 1);
    ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
    const bool made = type && value && ASN1_OCTET_STRING_set(value, null, sizeof null) == 1;
    // The 1 marks the extension as critical, which obliges a verifier that does not know it to
    // reject the certificate.
    X509_EXTENSION* extension = made ? X509_EXTENSION_create_by_OBJ(nullptr, type, 1, value) : nullptr;
    const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
    // All three are freed before the check can throw; the free functions accept null, so a step
    // that failed halfway needs no branch.
    X509_EXTENSION_free(extension);
    ASN1_OCTET_STRING_free(value);
    ASN1_OBJECT_free(type);
    check(added, "extension refused");
}

// The data pointer points into the BIO's own buffer, so the text is copied out while the BIO still
// lives.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, size_t(length));
}

} // namespace

Key rsaKey() {
    return ownKey(EVP_RSA_gen(2048));
}

Key ecKey() {
    return ownKey(EVP_EC_gen("P-256"));
}

int64_t now() {
    return int64_t(std::time(nullptr));
}

Spec authority(const std::string& commonName) {
    Spec spec;
    spec.subject = {{"O", "Corvane Test"}, {"CN", commonName}};
    spec.ca = true;
    spec.keyUsage = "critical,keyCertSign,cRLSign";
    return spec;
}

// Keeps the subject that authority() sets. `constrained` stays true, so the certificate says
// CA:FALSE explicitly rather than leaving basicConstraints out.
Spec endEntity(const std::string& commonName) {
    Spec spec = authority(commonName);
    spec.ca = false;
    spec.keyUsage.clear();
    return spec;
}

std::vector<uint8_t> TestCertificate::der() const {
    // A null pointer makes i2d_X509 allocate the buffer, which must go back through OPENSSL_free.
    // A failed encoding gives an empty vector.
    unsigned char* encoded = nullptr;
    const int length = i2d_X509(certificate_.get(), &encoded);
    std::vector<uint8_t> bytes(encoded, encoded + (length > 0 ? length : 0));
    OPENSSL_free(encoded);
    return bytes;
}

std::string TestCertificate::pem() const {
    return pemOf({*this});
}

// Each byte becomes two digits, high half first: 0xA3 gives "a3", and the 20 bytes of SHA-1 give
// 40 characters.
std::string TestCertificate::thumbprint() const {
    const std::vector<uint8_t> bytes = der();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

TestCertificate issue(const Spec& spec, Key subjectKey, const TestCertificate* issuer, Key signer) {
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    // The version field counts from zero: 2 means version 3, the one that allows extensions.
    check(X509_set_version(certificate.get(), 2) == 1, "version");
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // A serial given in the Spec replaces the random bytes, high byte first: 258 ends in 01 02
    // after six zero bytes.
    for (int i = 0; spec.serial && i < 8; ++i)
        serial[i] = (unsigned char)(spec.serial >> (56 - 8 * i));
    // Clearing the top bit keeps the number within 63 bits, so its DER form needs no extra leading
    // zero byte. A given serial of 2^63 or more loses that bit.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_NAME* subject = nameOf(spec.subject);
    X509_set_subject_name(certificate.get(), subject);
    // Both setters copy the name, so `subject` can be freed right after. Without an issuer the
    // certificate names itself.
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer->x509()) : subject);
    X509_NAME_free(subject);
    // Zero stands for the default, so the epoch itself cannot be asked for. Starting an hour back
    // makes the certificate valid at once even if clocks differ a little.
    setTime(X509_getm_notBefore(certificate.get()), spec.notBefore ? spec.notBefore : now() - 3600);
    setTime(X509_getm_notAfter(certificate.get()), spec.notAfter ? spec.notAfter : now() + 365 * kDay);
    check(X509_set_pubkey(certificate.get(), subjectKey.get()) == 1, "public key");
    X509* issuerX509 = issuer ? issuer->x509() : certificate.get();
    if (spec.constrained) {
        // A CA with path length 0 gets "critical,CA:TRUE,pathlen:0"; the path length is ignored
        // when `ca` is false.
        std::string constraints = spec.ca ? "critical,CA:TRUE" : "CA:FALSE";
        if (spec.ca && spec.pathLength >= 0)
            constraints += ",pathlen:" + std::to_string(spec.pathLength);
        addExtension(certificate.get(), issuerX509, NID_basic_constraints, constraints.c_str());
    }
    if (!spec.keyUsage.empty())
        addExtension(certificate.get(), issuerX509, NID_key_usage, spec.keyUsage.c_str());
    if (!spec.emailAltNames.empty()) {
        std::string names;
        // Two addresses a and b become "email:a,email:b".
        for (const std::string& address : spec.emailAltNames)
            names += (names.empty() ? "email:" : ",email:") + address;
        addExtension(certificate.get(), issuerX509, NID_subject_alt_name, names.c_str());
    }
    if (!spec.nameConstraints.empty())
        addExtension(certificate.get(), issuerX509, NID_name_constraints, spec.nameConstraints.c_str());
    if (spec.unknownCriticalExtension)
        addUnknownCriticalExtension(certificate.get());
    // An explicit signer wins over the issuer's key, and the subject's own key is the last choice.
    // The issuer name set above does not follow the signer, which is how a certificate with a
    // mismatched signature is made.
    const Key& signingKey = signer ? signer : issuer ? issuer->key() : subjectKey;
    const EVP_MD* digest = EVP_get_digestbyname(spec.digest.c_str());
    // Signing must stay the last change, since the signature covers all fields and extensions set
    // before. An unknown digest name gives null and throws here.
    check(digest && X509_sign(certificate.get(), signingKey.get(), digest) > 0, "signing");
    return TestCertificate(std::move(certificate), std::move(subjectKey));
}

void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    check(bool(out), "file not written");
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    writeFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pemOf(const std::vector<TestCertificate>& certificates) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    for (const auto& certificate : certificates)
        check(PEM_write_bio_X509(bio.get(), certificate.x509()) == 1, "PEM");
    return bioText(bio.get());
}

// The result is a signed-data message without any signer, used only to carry certificates. The
// type must be set first, because the content and the certificates are put into the signed
// structure it creates.
std::vector<uint8_t> pkcs7Of(const std::vector<TestCertificate>& certificates) {
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> message(PKCS7_new(), PKCS7_free);
    check(PKCS7_set_type(message.get(), NID_pkcs7_signed) == 1, "PKCS#7 type");
    PKCS7_content_new(message.get(), NID_pkcs7_data);
    for (const auto& certificate : certificates)
        check(PKCS7_add_certificate(message.get(), certificate.x509()) == 1, "PKCS#7 certificate");
    unsigned char* encoded = nullptr;
    const int length = i2d_PKCS7(message.get(), &encoded);
    std::vector<uint8_t> bytes(encoded, encoded + (length > 0 ? length : 0));
    OPENSSL_free(encoded);
    return bytes;
}

std::string keyPem(const Key& key, const std::string& password) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // Without a password the cipher is null, and the key is written as unenciphered PKCS#8.
    const EVP_CIPHER* cipher = password.empty() ? nullptr : EVP_aes_256_cbc();
    check(PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), cipher,
                                        password.empty() ? nullptr : const_cast<char*>(password.data()),
                                        int(password.size()), nullptr, nullptr) == 1,
          "key PEM");
    return bioText(bio.get());
}

std::filesystem::path storeFolder(const std::string& store) {
    return corvane::dataFolder() / "certstores" / store;
}

void placeInStore(const std::string& store, const TestCertificate& certificate, const std::string& name) {
    const auto folder = storeFolder(store);
    // The folder is created with the rights the umask leaves, so the chmod then narrows it to its
    // owner.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    // With no name given, the thumbprint keeps different certificates in separate files; placing
    // one under a name already there replaces that file.
    writeFile(folder / ((name.empty() ? certificate.thumbprint() : name) + ".pem"), certificate.pem());
}

std::filesystem::path tempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / name;
}

} // namespace corvane::x509testing
