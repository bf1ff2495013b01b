/*
 * Holds the certificates of a store and ties stores and contexts to the handles callers see. A
 * store guards its entry list with mutex_ and hands out shared, constant entries, so an entry
 * outlives its removal for whoever still holds it. Changes to a store with a system name go to its
 * files first and to the list second, so a failed file operation leaves the list as it was. The
 * functions after the class convert between handles and objects through the Handles registry.
 */
#include "cert_objects.h"

#include "objects.h"
#include "system_stores.h"

#include <algorithm>
#include <cstdint>

namespace corvane::crypto {

CertStore::CertStore(std::vector<EntryPtr> entries, bool readOnly, std::string systemName)
    : entries_(std::move(entries)), readOnly_(readOnly), systemName_(std::move(systemName)) {}

// Returns a copy, so callers can walk it without the lock while other threads add or remove
// entries.
std::vector<EntryPtr> CertStore::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// Finds its place by the entry's identity and not by its position, so additions and removals
// elsewhere do not upset an enumeration. If the previous entry itself has been removed, the
// enumeration ends.
EntryPtr CertStore::next(const EntryPtr& previous) const {
    std::lock_guard lock(mutex_);
    if (!previous)
        return entries_.empty() ? nullptr : entries_.front();
    const auto found = std::find(entries_.begin(), entries_.end(), previous);
    if (found == entries_.end() || found + 1 == entries_.end())
        return nullptr;
    return *(found + 1);
}

EntryPtr CertStore::find(const std::array<BYTE, 20>& thumbprint) const {
    std::lock_guard lock(mutex_);
    return findHeld(thumbprint);
}

// The caller must hold mutex_. add uses this instead of find because it already has the lock,
// which find would try to take again.
EntryPtr CertStore::findHeld(const std::array<BYTE, 20>& thumbprint) const {
    for (const auto& entry : entries_) {
        if (entry->certificate->thumbprint() == thumbprint)
            return entry;
    }
    return nullptr;
}

HRESULT CertStore::add(const CertificatePtr& certificate, DWORD disposition, EntryPtr& added) {
    if (disposition != CERT_STORE_ADD_NEW && disposition != CERT_STORE_ADD_USE_EXISTING)
        return E_INVALIDARG;
    if (readOnly_)
        return E_ACCESSDENIED;
    // Held from the search to the insertion, so two threads adding the same certificate cannot
    // both find it absent.
    std::lock_guard lock(mutex_);
    if (auto existing = findHeld(certificate->thumbprint())) {
        // A thumbprint already present is an error for CERT_STORE_ADD_NEW; otherwise the held
        // entry is handed back and nothing is written.
        if (disposition == CERT_STORE_ADD_NEW)
            return CRYPT_E_EXISTS;
        added = std::move(existing);
        return S_OK;
    }
    StoreEntry entry{certificate, {}, false};
    // Done while the entry can still be changed, because sourceFile is passed along to the write
    // and the entry becomes constant below. A store without a system name lives in memory only.
    if (!systemName_.empty()) {
        if (const HRESULT hr = writeStoreFile(systemName_, *certificate, entry.sourceFile); FAILED(hr))
            return hr;
    }
    added = std::make_shared<const StoreEntry>(std::move(entry));
    entries_.push_back(added);
    return S_OK;
}

// Refuses read-only stores and entries that came from a bundle. The entry is matched by identity,
// so it must be one this store handed out, not another with an equal certificate.
HRESULT CertStore::remove(const EntryPtr& entry) {
    if (readOnly_ || entry->fromBundle)
        return E_ACCESSDENIED;
    if (!systemName_.empty()) {
        if (const HRESULT hr = removeStoreFile(systemName_, *entry); FAILED(hr))
            return hr;
    }
    std::lock_guard lock(mutex_);
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end())
        return CRYPT_E_NOT_FOUND;
    entries_.erase(found);
    return S_OK;
}

std::shared_ptr<CertStore> storeOf(HCERTSTORE store) {
    return Handles::instance().store(reinterpret_cast<ULONG_PTR>(store));
}

HCERTSTORE storeHandle(std::shared_ptr<CertStore> store) {
    return reinterpret_cast<HCERTSTORE>(Handles::instance().add(std::move(store)));
}

// The caller gets a share in the context, which keeps it alive during a call even if its handle is
// freed meanwhile.
std::shared_ptr<const CertContext> contextOf(PCCERT_CONTEXT context) {
    return Handles::instance().context(reinterpret_cast<ULONG_PTR>(context));
}

// Ends the registry's share only; the store itself lives on while contexts still refer to it.
bool closeStoreHandle(HCERTSTORE store) {
    return Handles::instance().removeStore(reinterpret_cast<ULONG_PTR>(store));
}

bool freeContextHandle(PCCERT_CONTEXT context) {
    return Handles::instance().removeContext(reinterpret_cast<ULONG_PTR>(context));
}

// Registers a new context on each call, even for an entry that already has one, so each result
// needs its own freeContextHandle. Returns null when the handle does not fit in 32 bits.
PCCERT_CONTEXT contextHandle(std::shared_ptr<CertStore> store, EntryPtr entry) {
    auto& handles = Handles::instance();
    const ULONG_PTR handle =
        handles.add(std::make_shared<const CertContext>(CertContext{std::move(store), std::move(entry)}));
    // Contexts travel in 32-bit fields: a handle past that range is given back unused.
    if (handle > UINT32_MAX) {
        handles.removeContext(handle);
        return nullptr;
    }
    return contextFromHandle(handle);
}

} // namespace corvane::crypto
