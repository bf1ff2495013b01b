// corvane-make-masters MASTERS-FILE [KEY-FOLDER]: makes a master pair, two new RSA key pairs with the
// certificates "Ambrel" and "Corvane", and writes the certificates as a certificate list. With a key
// folder, each master's private key blob goes to "<id>.privatekey" there, readable by its owner alone;
// without one the private keys are never written anywhere. A pair made with its keys is what an
// organisation names in CORVANE_MASTERS to sign its own editors' certificates.
#include "corvane/base/little_endian.h"
#include "corvane/crypto/containers.h"
#include "corvane/crypto/cryptoapi.h"
#include "field_names.h"
#include "list_format.h"
#include "stored_bytes.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvane;
using namespace corvane::services;

namespace {

// Validity of the masters: 1 January 2026 to 1 January 2100, UTC.
constexpr ULONG kMastersFrom = 1767225600;
constexpr ULONG kMastersTo = 4102444800;

struct KeyPair {
    std::vector<BYTE> publicBlob;
    std::vector<BYTE> privateBlob;
};

bool exportBlob(HCRYPTKEY key, DWORD type, std::vector<BYTE>& blob) {
    DWORD length = 0;
    if (!CryptExportKey(key, 0, type, 0, nullptr, &length))
        return false;
    blob.resize(length);
    return CryptExportKey(key, 0, type, 0, blob.data(), &length) && (blob.resize(length), true);
}

bool makeKeyPair(HCRYPTPROV provider, KeyPair& pair) {
    HCRYPTKEY key = 0;
    if (!CryptGenKey(provider, AT_SIGNATURE, CRYPT_EXPORTABLE, &key))
        return false;
    const bool exported =
        exportBlob(key, PUBLICKEYBLOB, pair.publicBlob) && exportBlob(key, PRIVATEKEYBLOB, pair.privateBlob);
    CryptDestroyKey(key);
    return exported;
}

StoredField text(const WCHAR* name, std::u16string_view value) {
    return {name, FT_WCHAR, utf16Bytes(value)};
}

StoredField number(const WCHAR* name, ULONG value) {
    StoredField field{name, FT_DWORD, {}};
    putDword(field.value, value);
    return field;
}

StoredCertificate masterCertificate(std::u16string_view id, const std::vector<BYTE>& publicKey) {
    using namespace names;
    const std::u16string displayName = std::u16string(id) + u" master certificate";
    return {{text(kDisplayName, displayName),
             text(kEMail, u""),
             text(kFax, u""),
             text(kOwnerName, u"Ostrel"),
             text(kOrganization, u"Ostrel"),
             text(kPhone, u""),
             text(kHomePage, u""),
             text(kCertificateId, id),
             text(kParentId, u""),
             number(kValidFrom, kMastersFrom),
             number(kValidTo, kMastersTo),
             text(kX500, u""),
             text(kAddress, u""),
             text(kTitle, u""),
             text(kRole, u"Master certificate"),
             number(kPublicKeyLength, ULONG(publicKey.size())),
             {kPublicKey, FT_LPBYTE, publicKey},
             number(kHashLength, 0),
             {kHash, FT_LPBYTE, {}}},
            false};
}

// Creates `path` anew (never over an existing file), readable by its owner alone.
bool writeNewFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: corvane-make-masters MASTERS-FILE [KEY-FOLDER]\n");
        return 2;
    }
    HCRYPTPROV provider = 0;
    const std::string container = crypto::temporaryContainerName("masters");
    if (!CryptAcquireContextA(&provider, container.c_str(), nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
        std::fprintf(stderr, "corvane-make-masters: no key container\n");
        return 1;
    }
    std::vector<StoredCertificate> masters;
    int status = 0;
    for (std::u16string_view id : {u"Ambrel", u"Corvane"}) {
        KeyPair pair;
        if (!makeKeyPair(provider, pair)) {
            std::fprintf(stderr, "corvane-make-masters: no key pair\n");
            status = 1;
            break;
        }
        masters.push_back(masterCertificate(id, pair.publicBlob));
        const std::string keyPath =
            argc == 3 ? std::string(argv[2]) + "/" + (id == u"Ambrel" ? "Ambrel" : "Corvane") + ".privatekey"
                      : "";
        if (!keyPath.empty() && !writeNewFile(keyPath, pair.privateBlob)) {
            std::fprintf(stderr, "corvane-make-masters: cannot create %s\n", keyPath.c_str());
            status = 1;
            break;
        }
    }
    CryptReleaseContext(provider, 0);
    std::vector<BYTE> bytes;
    if (status == 0 && (FAILED(writeList(masters, bytes)) || !writeNewFile(argv[1], bytes))) {
        std::fprintf(stderr, "corvane-make-masters: cannot create %s\n", argv[1]);
        status = 1;
    }
    return status;
}
