/*
 * Reads the system stores from certificate files in the user's data folder and writes or removes
 * single files there. Opening a store lists its folder, skips files that fail the ownership check,
 * and gathers certificates without repeating a thumbprint; "ROOT" then adds what the root bundle
 * has beyond these. Parsed files stay in a process-wide cache guarded by a mutex, while the store
 * objects are made anew on each opening.
 */
#include "system_stores.h"

#include "cert_encodings.h"
#include "corvane/base/data_folder.h"
#include "file_bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <set>
#include <unistd.h>

namespace corvane::crypto {

namespace {

// Kept in capitals because openSystemStore compares them with the upper-cased name.
constexpr std::string_view kStoreNames[] = {"MY", "ROOT", "CA"};

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A path relative to the data folder: ownDataFolder takes it as it is, and systemStoreFolder puts
// dataFolder() in front.
std::filesystem::path storeLevels(const std::string& name) {
    return std::filesystem::path("certstores") / name;
}

// Only the extension decides, in any case: "a.Crt" counts, and a name without an extension does
// not.
bool isCertificateFileName(const std::string& file) {
    const std::string extension = upper(std::filesystem::path(file).extension().string());
    return extension == ".PEM" || extension == ".CRT" || extension == ".CER" || extension == ".DER";
}

// Appends the entries of `certificates` that the store does not hold yet.
void appendNew(std::vector<EntryPtr>& entries, std::set<std::array<BYTE, 20>>& seen,
               const std::vector<CertificatePtr>& certificates, const std::filesystem::path& source,
               bool fromBundle) {
    for (const auto& certificate : certificates) {
        // insert reports true only for a thumbprint not seen before, so the first source of a
        // certificate wins and later copies are dropped, even within one file.
        if (seen.insert(certificate->thumbprint()).second)
            entries.push_back(
                std::make_shared<const StoreEntry>(StoreEntry{certificate, source, fromBundle}));
    }
}

// The certificates of a file opened under the owner rule, parsed again only when the file changes: opening
// a store costs a folder listing and a look at each file.
std::vector<CertificatePtr> fileCertificates(const std::filesystem::path& shown, const CheckedFile& file,
                                             bool pemOnly) {
    struct Cached {
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec written {};
        off_t size = 0;
        std::vector<CertificatePtr> certificates;

        // Replacing a file usually changes its inode, and rewriting it in place its time or size;
        // any one difference causes a new parse.
        bool sameAs(const struct stat& status) const {
            return device == status.st_dev && inode == status.st_ino && size == status.st_size &&
                   written.tv_sec == status.st_mtim.tv_sec && written.tv_nsec == status.st_mtim.tv_nsec;
        }
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Cached> cache;
    {
        // The lock covers only the lookup, so reading and parsing do not hold up other threads.
        // Two threads may parse the same file at once, and the later result stays in the cache.
        std::lock_guard lock(mutex);
        const auto found = cache.find(shown);
        if (found != cache.end() && found->second.sameAs(file.status))
            return found->second.certificates;
    }
    const auto bytes = readFileBytes(file, kMaxCertificateFileBytes);
    std::vector<CertificatePtr> certificates;
    // A file that cannot be read within the size limit gives an empty list, not an error.
    if (bytes)
        certificates = pemOnly ? readPemCertificates(*bytes) : readCertificateFile(*bytes);
    std::lock_guard lock(mutex);
    cache[shown] = {file.status.st_dev, file.status.st_ino, file.status.st_mtim, file.status.st_size,
                    certificates};
    return certificates;
}

// The store's files; a store whose folder another user could have written holds nothing, and so does a
// file of it that another user could have written.
std::vector<EntryPtr> readFolder(const std::string& name) {
    const CheckedFolder folder = ownDataFolder(storeLevels(name), false);
    std::vector<std::string> files;
    for (auto& file : folder.names()) {
        if (isCertificateFileName(file))
            files.push_back(std::move(file));
    }
    // Sorting fixes the order of the entries whatever order the folder is listed in, and with it
    // which file stands for a certificate held twice.
    std::sort(files.begin(), files.end());
    std::vector<EntryPtr> entries;
    std::set<std::array<BYTE, 20>> seen;
    for (const auto& file : files) {
        const CheckedFile opened = folder.ownFile(file);
        if (!opened.trusted())
            continue;
        // This full path names the source in the entry and keys the cache; the file itself was
        // opened through the checked folder.
        const auto shown = systemStoreFolder(name) / file;
        appendNew(entries, seen, fileCertificates(shown, opened, false), shown, false);
    }
    return entries;
}

// Empty when OpenSSL fails, which writeStoreFile reports as a file error.
std::string pemOf(const X509Certificate& certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), certificate.x509()) != 1)
        return {};
    char* data = nullptr;
    // The bytes belong to the BIO and have no terminator, so they are copied by length before the
    // BIO is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, size_t(length));
}

} // namespace

std::filesystem::path systemStoreFolder(const std::string& name) {
    return dataFolder() / storeLevels(name);
}

std::filesystem::path rootBundleFile() {
    const char* configured = std::getenv("SSL_CERT_FILE");
    // An empty variable counts as unset and falls back to OpenSSL's default path. The environment
    // is read again on each call.
    if (configured && *configured)
        return configured;
    return X509_get_default_cert_file();
}

std::shared_ptr<CertStore> openSystemStore(std::string_view name) {
    const std::string wanted = upper(name);
    if (std::find(std::begin(kStoreNames), std::end(kStoreNames), wanted) == std::end(kStoreNames))
        return nullptr;
    std::vector<EntryPtr> entries = readFolder(wanted);
    if (wanted != "ROOT")
        return std::make_shared<CertStore>(std::move(entries), false, wanted);
    const auto bundle = rootBundleFile();
    if (const CheckedFile opened = openTrustedFile(bundle); opened.trusted()) {
        std::set<std::array<BYTE, 20>> seen;
        // Starting from the folder's thumbprints makes the user's own file win over the bundle's
        // copy of the same certificate. If the bundle fails its check, "ROOT" holds the folder's
        // entries alone.
        for (const auto& entry : entries)
            seen.insert(entry->certificate->thumbprint());
        appendNew(entries, seen, fileCertificates(bundle, opened, true), bundle, true);
    }
    return std::make_shared<CertStore>(std::move(entries), false, wanted);
}

HRESULT writeStoreFile(const std::string& store, const X509Certificate& certificate,
                       std::filesystem::path& file) {
    const std::string pem = pemOf(certificate);
    const CheckedFolder folder = ownDataFolder(storeLevels(store), true);
    if (pem.empty() || !folder.trusted())
        return CRYPT_E_FILE_ERROR;
    // The name comes from the thumbprint, so writing a certificate again replaces its file instead
    // of adding a second one. `file` is set only on success.
    const std::string name = thumbprintText(certificate.thumbprint()) + ".pem";
    if (!folder.replaceFile(name, pem))
        return CRYPT_E_FILE_ERROR;
    file = systemStoreFolder(store) / name;
    return S_OK;
}

HRESULT removeStoreFile(const std::string& store, const StoreEntry& entry) {
    const CheckedFolder folder = ownDataFolder(storeLevels(store), false);
    // Only the last part of the path is used, so the file is looked up inside this store's folder
    // wherever the entry came from.
    const std::string name = entry.sourceFile.filename().string();
    const auto bytes = readFileBytes(folder.ownFile(name), kMaxCertificateFileBytes);
    if (!bytes)
        return CRYPT_E_FILE_ERROR;
    const auto held = readCertificateFile(*bytes);
    // The file is read afresh, past the cache, because it may have changed since the store was
    // opened. One that holds several certificates, or a different one, is kept, since deleting it
    // would take others along.
    if (held.size() != 1 || held[0]->thumbprint() != entry.certificate->thumbprint())
        return E_ACCESSDENIED;
    return folder.removeFile(name) ? S_OK : CRYPT_E_FILE_ERROR;
}

std::string thumbprintText(const std::array<BYTE, 20>& thumbprint) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : thumbprint) {
        // High half first: 0xA7 gives 10, "a", then 7, "7". Twenty bytes make 40 lower-case
        // digits.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string personalKeyContainerName(const std::array<BYTE, 20>& thumbprint) {
    return "MY " + thumbprintText(thumbprint);
}

} // namespace corvane::crypto
