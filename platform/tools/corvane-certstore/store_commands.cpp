/*
 * Carries out the tool's import, list and remove commands on the user's certificate stores.
 * Personal files are read into memory and handed to the crypto library together with a password
 * source, while authority files are opened as a store and copied certificate by certificate.
 * Listing and removing open the system store by name and close it before they return. Failures
 * pass through one helper that writes to standard error and gives exit code 1.
 */
#include "store_commands.h"

#include "corvane/base/text.h"
#include "corvane/crypto/certstore.h"
#include "corvane/crypto/containers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

namespace corvane::certstore {

namespace {

// These are the names a user may give, and their order is the order of the listing.
constexpr const char* kStores[] = {"MY", "ROOT", "CA"};
// Larger files are no certificate files.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

int fail(const std::string& message) {
    std::fprintf(stderr, "corvane-certstore: %s\n", message.c_str());
    return 1;
}

// Gives nothing both for a file that cannot be opened and for one over the limit, so the caller
// reports the two alike.
std::optional<std::vector<BYTE>> readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<BYTE> bytes;
    char chunk[65536];
    // The last, short read fails but still delivers bytes, which gcount() tells: 100000 bytes
    // arrive as 65536 and 34464, and the next round gets 0 and stops. The limit is checked after
    // each chunk, so memory use exceeds it by one chunk at most.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFileBytes)
            return std::nullopt;
    }
    return bytes;
}

std::string subjectOf(PCCERT_CONTEXT context) {
    const DWORD form = CERT_SIMPLE_NAME_STR;
    // The first call asks for the length, which includes the closing null: a name of 9 characters
    // gives 10. The second call fills the buffer, and the null is cut off before the conversion.
    const DWORD size = CertGetNameStringW(context, CERT_NAME_RDN_TYPE, 0, &form, nullptr, 0);
    std::u16string text(size, u'\0');
    CertGetNameStringW(context, CERT_NAME_RDN_TYPE, 0, &form, text.data(), size);
    text.resize(size ? size - 1 : 0);
    return wideToUtf8(text);
}

// The day in UTC, so the listing does not depend on the time zone: 86400 gives 1970-01-02. The "?"
// stays when the time cannot be broken down into a date.
std::string dateOf(int64_t seconds) {
    const time_t time = time_t(seconds);
    std::tm parts{};
    char text[32] = "?";
    if (gmtime_r(&time, &parts))
        std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

bool hasKey(PCCERT_CONTEXT context) {
    DWORD size = 0;
    // Without a buffer the call only asks for the size, and its success is enough to know that the
    // certificate has a key container recorded.
    return CertGetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) != FALSE;
}

std::string statusMessage(crypto::PersonalImportStatus status, const std::string& file) {
    using Status = crypto::PersonalImportStatus;
    switch (status) {
    case Status::WrongPassword:
        return "wrong password for " + file + "; nothing was imported";
    case Status::NoPrivateKey:
        return file + " holds no private key; nothing was imported";
    case Status::NoMatchingCertificate:
        return "no certificate of " + file + " belongs to its private key; nothing was imported";
    case Status::KeyNotRsa:
        return "the private key of " + file + " is not an RSA key; nothing was imported";
    // Unlike the refusals above, this message does not promise that nothing was imported, since
    // writing may have begun.
    case Status::StoreFailed:
        return "the stores or the key container could not be written";
    default:
        return file + " is neither PKCS#12 nor PEM with a certificate and its private key";
    }
}

// The 20 bytes of a thumbprint written in hex, with or without colons and blanks.
std::optional<std::array<BYTE, 20>> parseThumbprint(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    // Exactly 40 digits make 20 bytes, and byte i comes from the two digits at 2 * i, so "A6"
    // becomes 166. Other characters were turned away above, so std::stoi cannot throw here.
    if (digits.size() != 40)
        return std::nullopt;
    std::array<BYTE, 20> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

} // namespace

std::string storeName(const std::string& argument) {
    std::string upper = argument;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto found = std::find(std::begin(kStores), std::end(kStores), upper);
    return found == std::end(kStores) ? std::string() : upper;
}

int importPersonalFile(const std::string& file, const crypto::PasswordSource& password) {
    const auto bytes = readFile(file);
    if (!bytes)
        return fail("cannot read " + file);
    const crypto::PersonalImport imported = crypto::importPersonal(*bytes, password);
    if (imported.status != crypto::PersonalImportStatus::Imported)
        return fail(statusMessage(imported.status, file));
    std::printf("MY: imported %s with its key\n", crypto::thumbprintText(imported.thumbprint).c_str());
    if (imported.authorities)
        std::printf("CA: imported %zu other certificate(s) of the file\n", imported.authorities);
    return 0;
}

int importAuthorities(const std::string& store, const std::string& file) {
    const std::u16string name = utf8ToWide(file);
    // The file is opened as a read-only store of its own. One that cannot be read is refused
    // before the target store is opened.
    HCERTSTORE source = CertOpenStore(CERT_STORE_PROV_FILENAME_W, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                      CERT_STORE_READONLY_FLAG, name.c_str());
    if (!source)
        return fail(file + " holds no certificate that can be read");
    HCERTSTORE target = CertOpenSystemStoreA(0, store.c_str());
    int result = 0;
    size_t count = 0;
    for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(source, nullptr); at;
         at = CertEnumCertificatesInStore(source, at)) {
        // A certificate that is already in the store is kept and counts as a success. The number
        // printed is therefore that of the certificates in the file, not of new ones.
        if (!CertAddCertificateContextToStore(target, at, CERT_STORE_ADD_USE_EXISTING, nullptr)) {
            // The enumeration frees the context handed back to it. Leaving the loop early skips
            // that step, so this one is freed by hand.
            CertFreeCertificateContext(at);
            result = fail("the " + store + " store could not be written");
            break;
        }
        ++count;
    }
    CertCloseStore(target, 0);
    CertCloseStore(source, 0);
    if (result == 0)
        std::printf("%s: imported %zu certificate(s)\n", store.c_str(), count);
    return result;
}

int listStores(const std::string& only) {
    for (const char* store : kStores) {
        if (!only.empty() && only != store)
            continue;
        HCERTSTORE handle = CertOpenSystemStoreA(0, store);
        size_t bundled = 0;
        for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(handle, nullptr); at;
             at = CertEnumCertificatesInStore(handle, at)) {
            const auto facts = crypto::certificateFacts(at);
            // Certificates from the root bundle are only counted, as a bundle can hold far more
            // than the user's own store.
            if (facts->sourceFile == crypto::rootBundleFile()) {
                ++bundled;
                continue;
            }
            std::printf("%-4s %s %s %s%s\n", store, crypto::thumbprintText(facts->thumbprint).c_str(),
                        dateOf(facts->notAfter).c_str(), subjectOf(at).c_str(), hasKey(at) ? " (key)" : "");
        }
        if (bundled)
            std::printf("ROOT also trusts %zu certificate(s) of %s\n", bundled,
                        crypto::rootBundleFile().c_str());
        CertCloseStore(handle, 0);
    }
    return 0;
}

int removeCertificate(const std::string& store, const std::string& thumbprint) {
    auto wanted = parseThumbprint(thumbprint);
    if (!wanted)
        return fail("a thumbprint is 40 hex digits: " + thumbprint);
    HCERTSTORE handle = CertOpenSystemStoreA(0, store.c_str());
    // The blob points into `wanted` instead of copying it, so those bytes have to stay in place
    // until the search is done.
    CRYPT_HASH_BLOB blob{DWORD(wanted->size()), wanted->data()};
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(handle, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
    int result = 0;
    if (!found) {
        result = fail(store + " holds no certificate " + crypto::thumbprintText(*wanted));
    } else {
        // The path is fetched first because CertDeleteCertificateFromStore frees the context even
        // when it fails, and the message below still needs it.
        const auto source = crypto::certificateFacts(found)->sourceFile;
        if (!CertDeleteCertificateFromStore(found))
            result = fail(source.string() +
                          " is not the certificate's own file (it is read-only or holds others); "
                          "nothing was removed");
        else
            std::printf("%s: removed %s\n", store.c_str(), crypto::thumbprintText(*wanted).c_str());
    }
    CertCloseStore(handle, 0);
    return result;
}

} // namespace corvane::certstore
