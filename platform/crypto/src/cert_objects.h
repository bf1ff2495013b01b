// What certificate store and context handles stand for. A store holds entries in order; a context names
// one entry and the store it came from (none for a context of its own), so a context outlives the
// handle of its store.
#pragma once

#include "corvane/crypto/certstore.h"
#include "x509_certificate.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::crypto {

struct StoreEntry {
    CertificatePtr certificate;
    // The file a system store read the certificate from.
    std::filesystem::path sourceFile;
    // Read from the bundle of trusted roots, which the suite never changes.
    bool fromBundle = false;
};
using EntryPtr = std::shared_ptr<const StoreEntry>;

class CertStore {
public:
    // A memory store, or the system store `systemName`, whose certificates live in its folder.
    explicit CertStore(std::vector<EntryPtr> entries, bool readOnly = false, std::string systemName = {});

    const std::string& systemName() const { return systemName_; }
    bool personal() const { return systemName_ == "MY"; }

    std::vector<EntryPtr> entries() const;
    // The entry after `previous` (the first for null); null at the end or when `previous` left the store.
    EntryPtr next(const EntryPtr& previous) const;
    EntryPtr find(const std::array<BYTE, 20>& thumbprint) const;

    // The entry of the store's copy in `added`: S_OK, or CRYPT_E_EXISTS (ADD_NEW), ERROR_ACCESS_DENIED
    // (read-only), or a file error of a system store.
    HRESULT add(const CertificatePtr& certificate, DWORD disposition, EntryPtr& added);
    HRESULT remove(const EntryPtr& entry);

private:
    EntryPtr findHeld(const std::array<BYTE, 20>& thumbprint) const;

    mutable std::mutex mutex_;
    std::vector<EntryPtr> entries_;
    bool readOnly_;
    std::string systemName_;
};

struct CertContext {
    std::shared_ptr<CertStore> store;
    EntryPtr entry;
};

// Handles and their objects; the table itself is that of the other handles of the layer.
std::shared_ptr<CertStore> storeOf(HCERTSTORE store);
HCERTSTORE storeHandle(std::shared_ptr<CertStore> store);
std::shared_ptr<const CertContext> contextOf(PCCERT_CONTEXT context);
// Null when no handle that fits 32 bits is left.
PCCERT_CONTEXT contextHandle(std::shared_ptr<CertStore> store, EntryPtr entry);
// False for a handle that names nothing.
bool closeStoreHandle(HCERTSTORE store);
bool freeContextHandle(PCCERT_CONTEXT context);

} // namespace corvane::crypto
