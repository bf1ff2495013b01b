// The certificate half of the CryptoAPI subset: certificate stores and certificate contexts.
//
// A store is a memory store, a store read from serialized bytes or a file, or one of the user's system
// stores "MY", "ROOT" and "CA". A system store is a folder of its own in
// $XDG_DATA_HOME/corvane/certstores/ (mode 0700): every file ending in ".pem", ".crt", ".cer" or ".der" is
// read in file-name order (a file that holds no certificate is skipped), and a certificate added to the
// store is written as "<SHA-1 thumbprint>.pem" (0600). "ROOT" also holds, read-only, the certificates of
// SSL_CERT_FILE, else of the bundle OpenSSL is built to trust. A store is read when it is opened, through
// the folder and file descriptors that were checked. A store folder, or file, or bundle that another user
// could have written, or that lies below a folder another user could write, is taken as missing
// (corvane/base/owner_only.h); the suite's own folders and files found readable by others are tightened.
//
// A context (PCCERT_CONTEXT) is a handle, never an address: a number of one table of this process that
// fits 32 bits, looked up on every call, never reused. Each context handed out (by an enumeration, a
// lookup or CertDuplicateCertificateContext) is a handle of its own that CertFreeCertificateContext gives
// back; a freed or forged handle is refused (CRYPT_E_NOT_FOUND). A context stays usable after its store is
// closed.
//
// A certificate of "MY" has a key exactly when the lasting key container "MY " followed by its thumbprint
// exists; no other certificate has one, and a key is never taken from imported bytes.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CertStoreObject;
struct CertContextObject;
using HCERTSTORE = CertStoreObject*;
using PCCERT_CONTEXT = const CertContextObject*;

struct CRYPT_DATA_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
};
using CRYPT_HASH_BLOB = CRYPT_DATA_BLOB;

// What the key-provider property holds; its strings live in the same block.
struct CRYPT_KEY_PROV_INFO {
    LPWSTR pwszContainerName;
    LPWSTR pwszProvName;
    DWORD dwProvType;
    DWORD dwFlags;
    DWORD cProvParam;
    void* rgProvParam;
    DWORD dwKeySpec;
};

// Encodings: DER certificates and PKCS#7 messages.
inline constexpr DWORD X509_ASN_ENCODING = 0x1;
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x10000;

// Store providers of CertOpenStore and their parameter: none (memory), a CRYPT_DATA_BLOB* (serialized),
// a file name (a serialized store, a PKCS#7 message, PEM certificates or one DER certificate): an ANSI
// name as the suite carries file names, or a wide name of the file system's own.
enum CertStoreProvider : ULONG_PTR {
    CERT_STORE_PROV_MEMORY = 2,
    CERT_STORE_PROV_SERIALIZED = 6,
    CERT_STORE_PROV_FILENAME_A = 7,
    CERT_STORE_PROV_FILENAME_W = 8,
};
inline constexpr DWORD CERT_STORE_READONLY_FLAG = 0x8000;

// CertAddCertificateContextToStore dispositions; certificates are the same when their thumbprints are.
inline constexpr DWORD CERT_STORE_ADD_NEW = 1;
inline constexpr DWORD CERT_STORE_ADD_USE_EXISTING = 2;

// CertSaveStore: the serialized store, to memory. Its bytes: DWORD 0, "CERT", one element per
// certificate {DWORD 32, DWORD 1, DWORD length, the DER bytes}, then three zero DWORDs.
inline constexpr DWORD CERT_STORE_SAVE_AS_STORE = 1;
inline constexpr DWORD CERT_STORE_SAVE_TO_MEMORY = 2;

// CertFindCertificateInStore: by SHA-1 thumbprint (parameter: CRYPT_HASH_BLOB*).
inline constexpr DWORD CERT_FIND_SHA1_HASH = 0x10000;

// Context properties.
inline constexpr DWORD CERT_KEY_PROV_INFO_PROP_ID = 2;
inline constexpr DWORD CERT_SHA1_HASH_PROP_ID = 3;

// CertGetNameStringW: one attribute's first value (parameter: its object identifier as text), or the whole
// name (parameter: DWORD* of the string form); the subject's, or the issuer's with CERT_NAME_ISSUER_FLAG. A
// value that is not a string, or holds a NUL, is given whole as "#" and the hex of its bytes.
inline constexpr DWORD CERT_NAME_ATTR_TYPE = 3;
inline constexpr DWORD CERT_NAME_RDN_TYPE = 2;
inline constexpr DWORD CERT_NAME_ISSUER_FLAG = 0x1;
// The values in encoded order, ", " between attributes and " + " inside one; a value holding one of
// ,+="<>#; or a line feed, or beginning or ending with a blank, or empty, is quoted, its quotes doubled.
inline constexpr DWORD CERT_SIMPLE_NAME_STR = 1;

// Results of the certificate calls.
inline constexpr HRESULT CRYPT_E_NOT_FOUND = hresult(0x80092004);
inline constexpr HRESULT CRYPT_E_EXISTS = hresult(0x80092005);
inline constexpr HRESULT CRYPT_E_SELF_SIGNED = hresult(0x80092007);
inline constexpr HRESULT CRYPT_E_NO_KEY_PROPERTY = hresult(0x8009200B);
inline constexpr HRESULT CRYPT_E_ASN1_BADTAG = hresult(0x8009310B);
inline constexpr HRESULT CRYPT_E_FILE_ERROR = hresult(0x80092003);

// Stores. System store names are "MY", "ROOT" and "CA" in any case; the provider handle may be 0.
HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV prov, LPCSTR name);
HCERTSTORE CertOpenStore(CertStoreProvider provider, DWORD encoding, HCRYPTPROV prov, DWORD flags,
                         const void* parameter);
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);

// The store's next certificate after `previous` (which is freed), or its first; null at the end.
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE store, PCCERT_CONTEXT previous);
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findFlags, DWORD findType,
                                          const void* parameter, PCCERT_CONTEXT previous);
// A context of its own (in no store) for one DER certificate that fills `length` exactly.
PCCERT_CONTEXT CertCreateCertificateContext(DWORD encoding, const BYTE* encoded, DWORD length);
PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT context);
BOOL CertFreeCertificateContext(PCCERT_CONTEXT context);
// `added` (when given) receives a context of the store's copy.
BOOL CertAddCertificateContextToStore(HCERTSTORE store, PCCERT_CONTEXT context, DWORD disposition,
                                      PCCERT_CONTEXT* added);
// Removes the certificate from its store (for a system store, the file it was read from, when that file
// holds it alone) and frees the context in every case.
BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT context);
BOOL CertSaveStore(HCERTSTORE store, DWORD encoding, DWORD saveAs, DWORD saveTo, void* parameter,
                   DWORD flags);

// With `data` null only the size is given; a buffer too small gives ERROR_MORE_DATA and the size.
BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT context, DWORD propertyId, void* data, DWORD* size);
// The number of characters written with the terminating zero (1 for a missing attribute: an empty text);
// with `out` null or `size` too small, the number needed. 0 for a bad context or type.
DWORD CertGetNameStringW(PCCERT_CONTEXT context, DWORD type, DWORD flags, const void* parameter, LPWSTR out,
                         DWORD size);

// The certificate's subject public key as a key of `prov` (RSA keys only: NTE_BAD_ALGID for others). In this
// layer the call takes the context itself, whose certificate holds the key.
BOOL CryptImportPublicKeyInfo(HCRYPTPROV prov, DWORD encoding, PCCERT_CONTEXT context, HCRYPTKEY* key);

namespace corvane::crypto {

// A context carried in a 32-bit field or a byte pointer, and back.
inline PCCERT_CONTEXT contextFromHandle(uint64_t handle) {
    return reinterpret_cast<PCCERT_CONTEXT>(static_cast<uintptr_t>(handle));
}
inline DWORD handleOfContext(PCCERT_CONTEXT context) {
    return DWORD(reinterpret_cast<uintptr_t>(context));
}
inline BYTE* contextAsBytes(PCCERT_CONTEXT context) {
    return reinterpret_cast<BYTE*>(reinterpret_cast<uintptr_t>(context));
}
inline PCCERT_CONTEXT contextFromBytes(const BYTE* pointer) {
    return reinterpret_cast<PCCERT_CONTEXT>(reinterpret_cast<uintptr_t>(pointer));
}

// What the certificate of a context says beyond its names. Times are seconds since 1970, UTC.
struct CertificateFacts {
    std::vector<BYTE> encoded;
    std::array<BYTE, 20> thumbprint{};
    int64_t notBefore = 0;
    int64_t notAfter = 0;
    // The subject public key's bit string, without its unused-bits count.
    std::vector<BYTE> publicKey;
    // The file a system store read it from; empty otherwise.
    std::filesystem::path sourceFile;
    // Its e-mail addresses (UTF-8): those of its subjectAltName, then those of its subject's emailAddress.
    std::vector<std::string> emailAddresses;
};
// Nothing for a freed or forged context.
std::optional<CertificateFacts> certificateFacts(PCCERT_CONTEXT context);

// Whether the certificate's dates cover now.
bool withinValidity(const CertificateFacts& facts);

// A thumbprint as lower-case hex.
std::string thumbprintText(const std::array<BYTE, 20>& thumbprint);

// The folder of a system store, and the certificate bundle that "ROOT" also reads.
std::filesystem::path systemStoreFolder(const std::string& name);
std::filesystem::path rootBundleFile();

// The name of the key container of a "MY" certificate.
std::string personalKeyContainerName(const std::array<BYTE, 20>& thumbprint);

} // namespace corvane::crypto
