#include "system_stores.h"

#include "cert_encodings.h"
#include "corvane/base/files.h"
#include "corvane/base/owner_only.h"
#include "data_folder.h"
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

constexpr std::string_view kStoreNames[] = {"MY", "ROOT", "CA"};

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::filesystem::path storeLevels(const std::string& name) {
    return std::filesystem::path("certstores") / name;
}

bool isCertificateFileName(const std::filesystem::path& file) {
    const std::string extension = upper(file.extension().string());
    return extension == ".PEM" || extension == ".CRT" || extension == ".CER" || extension == ".DER";
}

// Appends the entries of `certificates` that the store does not hold yet.
void appendNew(std::vector<EntryPtr>& entries, std::set<std::array<BYTE, 20>>& seen,
               const std::vector<CertificatePtr>& certificates, const std::filesystem::path& source,
               bool fromBundle) {
    for (const auto& certificate : certificates) {
        if (seen.insert(certificate->thumbprint()).second)
            entries.push_back(
                std::make_shared<const StoreEntry>(StoreEntry{certificate, source, fromBundle}));
    }
}

// The certificates of a file, parsed again only when the file changes: opening a store costs a folder
// listing and a look at each file.
std::vector<CertificatePtr> fileCertificates(const std::filesystem::path& file, bool pemOnly) {
    struct Cached {
        std::filesystem::file_time_type written;
        uintmax_t size = 0;
        std::vector<CertificatePtr> certificates;
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Cached> cache;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    const auto size = error ? 0 : std::filesystem::file_size(file, error);
    if (error)
        return {};
    {
        std::lock_guard lock(mutex);
        const auto found = cache.find(file);
        if (found != cache.end() && found->second.written == written && found->second.size == size)
            return found->second.certificates;
    }
    const auto bytes = readFileBytes(file, kMaxCertificateFileBytes);
    std::vector<CertificatePtr> certificates;
    if (bytes)
        certificates = pemOnly ? readPemCertificates(*bytes) : readCertificateFile(*bytes);
    std::lock_guard lock(mutex);
    cache[file] = {written, size, certificates};
    return certificates;
}

// The store's files; a store whose folder another user could have written holds nothing, and so does a
// file of it that another user could have written.
std::vector<EntryPtr> readFolder(const std::string& name) {
    const auto folder = ownDataFolder(storeLevels(name), false);
    if (!folder)
        return {};
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(*folder, error)) {
        if (isCertificateFileName(item.path()) && ownFile(item.path()) == Trust::Trusted)
            files.push_back(item.path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    std::vector<EntryPtr> entries;
    std::set<std::array<BYTE, 20>> seen;
    for (const auto& file : files)
        appendNew(entries, seen, fileCertificates(file, false), file, false);
    return entries;
}

std::string pemOf(const X509Certificate& certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), certificate.x509()) != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, size_t(length));
}

} // namespace

std::filesystem::path systemStoreFolder(const std::string& name) {
    return dataFolder() / storeLevels(name);
}

std::filesystem::path rootBundleFile() {
    const char* configured = std::getenv("SSL_CERT_FILE");
    if (configured && *configured)
        return configured;
    return X509_get_default_cert_file();
}

std::shared_ptr<CertStore> openSystemStore(std::string_view name) {
    const std::string wanted = upper(name);
    if (std::find(std::begin(kStoreNames), std::end(kStoreNames), wanted) == std::end(kStoreNames))
        return nullptr;
    std::vector<EntryPtr> entries = readFolder(wanted);
    if (wanted == "ROOT" && trustedFile(rootBundleFile()) == Trust::Trusted) {
        std::set<std::array<BYTE, 20>> seen;
        for (const auto& entry : entries)
            seen.insert(entry->certificate->thumbprint());
        appendNew(entries, seen, fileCertificates(rootBundleFile(), true), rootBundleFile(), true);
    }
    return std::make_shared<CertStore>(std::move(entries), false, wanted);
}

HRESULT writeStoreFile(const std::string& store, const X509Certificate& certificate,
                       std::filesystem::path& file) {
    const std::string pem = pemOf(certificate);
    const auto folder = ownDataFolder(storeLevels(store), true);
    if (pem.empty() || !folder)
        return CRYPT_E_FILE_ERROR;
    file = *folder / (thumbprintText(certificate.thumbprint()) + ".pem");
    return replaceFile(file.string(), pem) ? S_OK : CRYPT_E_FILE_ERROR;
}

HRESULT removeStoreFile(const StoreEntry& entry) {
    const auto bytes = readFileBytes(entry.sourceFile, kMaxCertificateFileBytes);
    if (!bytes)
        return CRYPT_E_FILE_ERROR;
    const auto held = readCertificateFile(*bytes);
    if (held.size() != 1 || held[0]->thumbprint() != entry.certificate->thumbprint())
        return E_ACCESSDENIED;
    return ::unlink(entry.sourceFile.c_str()) == 0 ? S_OK : CRYPT_E_FILE_ERROR;
}

std::string thumbprintText(const std::array<BYTE, 20>& thumbprint) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : thumbprint) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string personalKeyContainerName(const std::array<BYTE, 20>& thumbprint) {
    return "MY " + thumbprintText(thumbprint);
}

} // namespace corvane::crypto
