/*
 * Imports a personal key and its certificates from a PKCS #12 or PEM file. The file is read into
 * FileContents, whose status decides whether the import goes on. The certificate matching the key
 * then names the container that receives it, after which that certificate goes to the "MY" store
 * and the others to "CA". The key is stored before its certificate, and a container made for it is
 * removed if either of those two steps fails.
 */
#include "corvane/crypto/personal_import.h"

#include "cert_encodings.h"
#include "corvane/crypto/certstore.h"
#include "key_container.h"
#include "system_stores.h"

#include <climits>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

namespace corvane::crypto {

namespace {

using Status = PersonalImportStatus;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The password, asked for once and wiped when the import ends.
class AskedPassword {
public:
    // Keeps a reference, so the source must outlive this object.
    explicit AskedPassword(const PasswordSource& source) : source_(source) {}
    ~AskedPassword() { OPENSSL_cleanse(text_.data(), text_.size()); }
    AskedPassword(const AskedPassword&) = delete;
    AskedPassword& operator=(const AskedPassword&) = delete;

    // Calls the source on first use only and remembers a refusal too, so the user is not asked
    // twice. Null means no password was given, which differs from an empty one.
    const std::string* get() {
        if (!asked_) {
            asked_ = true;
            if (auto given = source_ ? source_() : std::nullopt) {
                text_ = *given;
                given_ = true;
                // The source's copy is wiped at once; text_ is wiped by the destructor.
                OPENSSL_cleanse(given->data(), given->size());
            }
        }
        return given_ ? &text_ : nullptr;
    }
    bool asked() const { return asked_; }

    // OpenSSL calls this only for an encrypted PEM key, so asked() later tells whether the key
    // needed a password.
    static int pemCallback(char* buffer, int size, int, void* self) {
        const std::string* text = static_cast<AskedPassword*>(self)->get();
        // A password that does not fit is refused rather than cut: with a size of 1024, 1025 bytes
        // give -1 and decryption fails.
        if (!text || text->size() > size_t(size))
            return -1;
        std::copy(text->begin(), text->end(), buffer);
        return int(text->size());
    }

private:
    const PasswordSource& source_;
    std::string text_;
    bool asked_ = false;
    bool given_ = false;
};

// What a file gave: its key and its certificates.
struct FileContents {
    Status status = Status::NotReadable;
    Pkey key;
    std::vector<CertificatePtr> certificates;
};

// Skips a null or unparsable certificate. The caller still owns `certificate` and frees it
// afterwards.
void takeCertificate(std::vector<CertificatePtr>& certificates, X509* certificate) {
    if (auto parsed = certificate ? X509Certificate::fromX509(certificate) : nullptr)
        certificates.push_back(std::move(parsed));
}

// Checks the password against the file's MAC before unpacking, so a wrong password can be told
// from a damaged file.
FileContents readPkcs12(PKCS12* file, AskedPassword& password) {
    FileContents contents;
    const std::string* text = password.get();
    if (!text)
        return {Status::WrongPassword, nullptr, {}};
    // PKCS #12 encodes an empty password and a missing one differently, so an empty text is tried
    // both ways.
    const bool macHolds = PKCS12_verify_mac(file, text->c_str(), int(text->size())) == 1 ||
                          (text->empty() && PKCS12_verify_mac(file, nullptr, 0) == 1);
    if (!macHolds)
        return {Status::WrongPassword, nullptr, {}};
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    // The password has already proved right, so a failure here keeps the initial NotReadable
    // status.
    if (PKCS12_parse(file, text->c_str(), &key, &certificate, &others) != 1)
        return contents;
    contents.key.reset(key);
    takeCertificate(contents.certificates, certificate);
    X509_free(certificate);
    // With no further certificates the stack may be null; its count is then -1 and the loop does
    // not run.
    for (int i = 0; i < sk_X509_num(others); ++i)
        takeCertificate(contents.certificates, sk_X509_value(others, i));
    sk_X509_pop_free(others, X509_free);
    contents.status = contents.key ? Status::Imported : Status::NoPrivateKey;
    return contents;
}

// Collects certificates and the first private key separately. Without a key, a password having
// been asked for means WrongPassword; otherwise certificates alone give NoPrivateKey, and nothing
// at all gives NotReadable.
FileContents readPem(std::span<const BYTE> bytes, AskedPassword& password) {
    FileContents contents;
    contents.certificates = readPemCertificates(bytes);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())), BIO_free);
    if (bio)
        contents.key.reset(
            PEM_read_bio_PrivateKey(bio.get(), nullptr, AskedPassword::pemCallback, &password));
    if (contents.key)
        contents.status = Status::Imported;
    else if (password.asked())
        contents.status = Status::WrongPassword;
    else
        contents.status = contents.certificates.empty() ? Status::NotReadable : Status::NoPrivateKey;
    return contents;
}

FileContents readFile(std::span<const BYTE> bytes, AskedPassword& password) {
    // The size is later passed to OpenSSL as an int.
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return {};
    // d2i_PKCS12 advances the pointer it is given, so it gets its own copy.
    const unsigned char* at = bytes.data();
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> file(d2i_PKCS12(nullptr, &at, long(bytes.size())),
                                                         PKCS12_free);
    // Text that is not DER fails to decode as PKCS #12, which is what sends PEM files to the other
    // reader.
    FileContents contents = file ? readPkcs12(file.get(), password) : readPem(bytes, password);
    // That failed attempt leaves entries in the thread's OpenSSL error queue, where later calls
    // could mistake them for their own.
    ERR_clear_error();
    return contents;
}

// The certificate that holds the key's public half.
CertificatePtr matchingCertificate(const FileContents& contents) {
    for (const auto& certificate : contents.certificates) {
        // Only 1 means equal; differing key types and unsupported comparisons give zero or
        // negative values.
        if (EVP_PKEY_eq(X509_get0_pubkey(certificate->x509()), contents.key.get()) == 1)
            return certificate;
    }
    return nullptr;
}

// Puts the key into the certificate's container; `made` tells whether the container is new.
bool storeKey(const X509Certificate& certificate, const std::shared_ptr<const RsaKey>& key, bool& made) {
    const std::string name = personalKeyContainerName(certificate.thumbprint());
    auto& containers = ContainerStore::instance();
    std::shared_ptr<KeyContainer> container;
    // Creation is tried first, and any failure falls back to opening. An existing container has
    // its exchange pair replaced.
    made = SUCCEEDED(containers.create(name, container));
    if (!made && FAILED(containers.open(name, container)))
        return false;
    // The false stores the key as not exportable.
    if (SUCCEEDED(container->setPair(AT_KEYEXCHANGE, {key, false})))
        return true;
    // Only a container made here is removed; an older one stays, and setPair() has put its
    // previous pair back.
    if (made)
        containers.remove(name);
    return false;
}

} // namespace

PersonalImport importPersonal(std::span<const BYTE> file, const PasswordSource& password) {
    AskedPassword asked(password);
    FileContents contents = readFile(file, asked);
    PersonalImport result;
    result.status = contents.status;
    if (contents.status != Status::Imported)
        return result;
    const auto key = RsaKey::fromPkey(contents.key.get());
    // A public key alone is refused as well as a key of another type.
    if (!key || !key->hasPrivate())
        return {Status::KeyNotRsa, {}, 0};
    const CertificatePtr own = matchingCertificate(contents);
    if (!own)
        return {Status::NoMatchingCertificate, {}, 0};
    const auto personal = openSystemStore("MY");
    const auto authorities = openSystemStore("CA");
    bool made = false;
    EntryPtr added;
    if (!storeKey(*own, key, made))
        return {Status::StoreFailed, {}, 0};
    if (FAILED(personal->add(own, CERT_STORE_ADD_USE_EXISTING, added))) {
        // A container that was there before may serve an earlier import of the same certificate,
        // so it is left in place.
        if (made)
            ContainerStore::instance().remove(personalKeyContainerName(own->thumbprint()));
        return {Status::StoreFailed, {}, 0};
    }
    result.thumbprint = own->thumbprint();
    for (const auto& certificate : contents.certificates) {
        // Compared by thumbprint, so repeated copies of the own certificate are skipped too.
        if (certificate->thumbprint() == own->thumbprint())
            continue;
        // The key and own certificate stay stored, so the result carries the thumbprint and the
        // count so far: if the third of three others fails, authorities is 2.
        if (FAILED(authorities->add(certificate, CERT_STORE_ADD_USE_EXISTING, added)))
            return {Status::StoreFailed, result.thumbprint, result.authorities};
        ++result.authorities;
    }
    return result;
}

} // namespace corvane::crypto
