// Certificate contexts: making, duplicating and freeing them, their properties and names, issuer checks and
// their public keys.
#include "cert_names.h"
#include "cert_objects.h"
#include "corvane/base/text.h"
#include "failure.h"
#include "key_container.h"
#include "objects.h"

#include <cstring>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

using namespace corvane;
using namespace corvane::crypto;

namespace {

// The key-provider property of a "MY" certificate whose lasting container exists: the container's
// exchange key when it has one, else its signature key.
std::optional<std::vector<BYTE>> keyProviderInfo(const CertContext& context) {
    if (!context.store || !context.store->personal())
        return std::nullopt;
    const std::string name = personalKeyContainerName(context.entry->certificate->thumbprint());
    std::shared_ptr<KeyContainer> container;
    if (FAILED(ContainerStore::instance().open(name, container)))
        return std::nullopt;
    // An exchange pair wins even when a signature pair is present, and a container with neither
    // also reports AT_KEYEXCHANGE. AT_SIGNATURE comes out only when the signature pair stands
    // alone.
    const DWORD keySpec =
        container->pair(AT_KEYEXCHANGE) || !container->pair(AT_SIGNATURE) ? AT_KEYEXCHANGE : AT_SIGNATURE;
    const std::u16string containerName = ansiToWide(name);
    const std::u16string providerName = ansiToWide(MS_DEF_PROV_A);
    const size_t head = sizeof(CRYPT_KEY_PROV_INFO);
    // The added 1 is the terminating NUL: a name of 3 characters takes 4 WCHARs, or 8 bytes.
    const size_t containerBytes = (containerName.size() + 1) * sizeof(WCHAR);
    std::vector<BYTE> block(head + containerBytes + (providerName.size() + 1) * sizeof(WCHAR));
    const CRYPT_KEY_PROV_INFO info{nullptr, nullptr, PROV_RSA_FULL, 0, 0, nullptr, keySpec};
    std::memcpy(block.data(), &info, head);
    std::memcpy(block.data() + head, containerName.c_str(), containerBytes);
    std::memcpy(block.data() + head + containerBytes, providerName.c_str(),
                block.size() - head - containerBytes);
    return block;
}

// Points the strings of a key-provider block copied to `data` at their places in it.
void placeStrings(void* data) {
    auto* info = static_cast<CRYPT_KEY_PROV_INFO*>(data);
    auto* strings = reinterpret_cast<WCHAR*>(info + 1);
    info->pwszContainerName = strings;
    info->pwszProvName = strings + std::char_traits<char16_t>::length(strings) + 1;
}

} // namespace

PCCERT_CONTEXT CertCreateCertificateContext(DWORD, const BYTE* encoded, DWORD length) {
    if (!encoded)
        return failNull<PCCERT_CONTEXT>(E_INVALIDARG);
    auto certificate = X509Certificate::fromDer({encoded, length});
    if (!certificate)
        return failNull<PCCERT_CONTEXT>(CRYPT_E_ASN1_BADTAG);
    // The entry belongs to no store: it has no source file, and its context is made with a null
    // store, for which keyProviderInfo finds no key.
    auto entry = std::make_shared<const StoreEntry>(StoreEntry{std::move(certificate), {}, false});
    return contextHandle(nullptr, std::move(entry));
}

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT context) {
    const auto held = contextOf(context);
    if (!held)
        return failNull<PCCERT_CONTEXT>(CRYPT_E_NOT_FOUND);
    // Registers a second context over the same store and entry instead of counting references, so
    // the duplicate and the original must each be freed.
    return contextHandle(held->store, held->entry);
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT context) {
    // Null counts as already freed and succeeds; a handle that is not registered fails.
    if (!context)
        return TRUE;
    return freeContextHandle(context) ? TRUE : fail(CRYPT_E_NOT_FOUND);
}

BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT context, DWORD propertyId, void* data, DWORD* size) {
    const auto held = contextOf(context);
    if (!held || !size)
        return fail(held ? E_INVALIDARG : CRYPT_E_NOT_FOUND);
    if (propertyId == CERT_SHA1_HASH_PROP_ID) {
        const auto& thumbprint = held->entry->certificate->thumbprint();
        return copyOut({thumbprint.begin(), thumbprint.end()}, data, size);
    }
    if (propertyId != CERT_KEY_PROV_INFO_PROP_ID)
        return fail(CRYPT_E_NOT_FOUND);
    // Looked up afresh on each call, so the answer follows the key container's present state and a
    // size query may be outdated by the time the data is fetched.
    const auto block = keyProviderInfo(*held);
    if (!block)
        return fail(CRYPT_E_NOT_FOUND);
    if (!copyOut(*block, data, size))
        return FALSE;
    // A null data pointer only asks for the size, and then there is no copied block whose pointers
    // need setting.
    if (data)
        placeStrings(data);
    return TRUE;
}

// Returns the length in characters with the terminating NUL, whether or not the text was written;
// 0 means an error. A missing attribute gives an empty text and so returns 1. What parameter
// points to depends on type: a dotted OID string for CERT_NAME_ATTR_TYPE, a DWORD holding the
// string form for CERT_NAME_RDN_TYPE.
DWORD CertGetNameStringW(PCCERT_CONTEXT context, DWORD type, DWORD flags, const void* parameter, LPWSTR out,
                         DWORD size) {
    const auto held = contextOf(context);
    if (!held || !parameter || (flags & ~CERT_NAME_ISSUER_FLAG)) {
        SetLastError(DWORD(held ? E_INVALIDARG : CRYPT_E_NOT_FOUND));
        return 0;
    }
    X509* certificate = held->entry->certificate->x509();
    const X509_NAME* name = flags & CERT_NAME_ISSUER_FLAG ? X509_get_issuer_name(certificate)
                                                          : X509_get_subject_name(certificate);
    std::u16string text;
    if (type == CERT_NAME_ATTR_TYPE) {
        text = nameAttribute(name, static_cast<const char*>(parameter)).value_or(u"");
    } else if (type == CERT_NAME_RDN_TYPE && *static_cast<const DWORD*>(parameter) == CERT_SIMPLE_NAME_STR) {
        text = simpleNameString(name);
    } else {
        SetLastError(DWORD(E_INVALIDARG));
        return 0;
    }
    const DWORD needed = DWORD(text.size() + 1);
    // Nothing is cut short: a text of 3 characters needs 4, and a buffer of 3 is left untouched
    // while 4 is returned.
    if (!out || size < needed)
        return needed;
    std::memcpy(out, text.c_str(), needed * sizeof(WCHAR));
    return needed;
}

// Makes a key handle from the certificate's public key under the given provider. The new Key
// shares ownership of that provider object, and a certificate whose key is not RSA is refused with
// NTE_BAD_ALGID.
BOOL CryptImportPublicKeyInfo(HCRYPTPROV prov, DWORD, PCCERT_CONTEXT context, HCRYPTKEY* key) {
    auto provider = Handles::instance().provider(prov);
    if (!provider)
        return fail(NTE_BAD_UID);
    const auto held = contextOf(context);
    if (!held || !key)
        return fail(E_INVALIDARG);
    auto rsa = RsaKey::fromPkey(X509_get0_pubkey(held->entry->certificate->x509()));
    if (!rsa)
        return fail(NTE_BAD_ALGID);
    *key = Handles::instance().add(
        std::make_shared<Key>(Key{std::move(provider), RsaKeyObject{std::move(rsa), CALG_RSA_KEYX, false}}));
    return TRUE;
}

namespace corvane::crypto {

namespace {

// Gives an empty string when the value cannot be converted. The length is passed on explicitly, so
// a NUL inside the value is kept and does not end the text.
std::string textOf(const ASN1_STRING* value) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0)
        return {};
    std::string text(reinterpret_cast<const char*>(utf8), size_t(length));
    OPENSSL_free(utf8);
    return text;
}

// Takes the subject alternative names first and then the emailAddress attributes of the subject
// name. Duplicates are kept, so an address present in both places appears twice.
std::vector<std::string> emailAddressesOf(X509* certificate) {
    std::vector<std::string> addresses;
    if (auto* names = static_cast<GENERAL_NAMES*>(
            X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr))) {
        for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i)
            if (const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i); name->type == GEN_EMAIL)
                addresses.push_back(textOf(name->d.rfc822Name));
        GENERAL_NAMES_free(names);
    }
    const X509_NAME* subject = X509_get_subject_name(certificate);
    // A start of -1 searches from the first entry; passing the last hit resumes just after it,
    // until a negative index ends the loop.
    for (int at = X509_NAME_get_index_by_NID(subject, NID_pkcs9_emailAddress, -1); at >= 0;
         at = X509_NAME_get_index_by_NID(subject, NID_pkcs9_emailAddress, at))
        addresses.push_back(textOf(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
    return addresses;
}

} // namespace

// Copies the facts out of the context, so they stay valid after it is freed. An unknown context
// gives nothing.
std::optional<CertificateFacts> certificateFacts(PCCERT_CONTEXT context) {
    const auto held = contextOf(context);
    if (!held)
        return std::nullopt;
    const X509Certificate& certificate = *held->entry->certificate;
    CertificateFacts facts;
    facts.encoded = certificate.der();
    facts.thumbprint = certificate.thumbprint();
    facts.notBefore = certificate.notBefore();
    facts.notAfter = certificate.notAfter();
    // These are the bytes inside the key's BIT STRING, without the algorithm identifier that
    // stands beside it in the certificate. publicKey keeps its initial value when there is no such
    // string.
    if (const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(certificate.x509()))
        facts.publicKey.assign(key->data, key->data + key->length);
    facts.sourceFile = held->entry->sourceFile;
    facts.emailAddresses = emailAddressesOf(certificate.x509());
    return facts;
}

// Both ends are inclusive: with bounds 100 and 200, the times 100 and 200 pass while 99 and 201 do
// not.
bool withinValidity(const CertificateFacts& facts) {
    const int64_t now = secondsNow();
    return now >= facts.notBefore && now <= facts.notAfter;
}

} // namespace corvane::crypto
