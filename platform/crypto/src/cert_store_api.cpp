// Certificate stores: opening, enumerating, finding, adding, deleting and saving.
#include "cert_encodings.h"
#include "cert_objects.h"
#include "corvane/base/files.h"
#include "corvane/base/text.h"
#include "failure.h"
#include "file_bytes.h"
#include "system_stores.h"

#include <algorithm>
#include <cstring>

using namespace corvane;
using namespace corvane::crypto;

namespace {

// The entries carry no source file and no bundle mark, and the store gets no system name. They go
// in through the constructor and not through add(), so `readOnly` does not stand in the way of the
// certificates just read.
std::shared_ptr<CertStore> memoryStore(std::vector<CertificatePtr> certificates, bool readOnly) {
    std::vector<EntryPtr> entries;
    for (auto& certificate : certificates)
        entries.push_back(std::make_shared<const StoreEntry>(StoreEntry{std::move(certificate), {}, false}));
    return std::make_shared<CertStore>(std::move(entries), readOnly);
}

// The provider alone tells how wide the characters behind `parameter` are. Everything but
// FILENAME_A is read as wide, so this is for the two file name providers, with `parameter` already
// checked for null.
std::filesystem::path fileNameOf(CertStoreProvider provider, const void* parameter) {
    if (provider == CERT_STORE_PROV_FILENAME_A)
        return fileSystemPath(static_cast<LPCSTR>(parameter));
    return fileSystemPath(static_cast<LPCWSTR>(parameter));
}

// The certificates a store provider reads, or the failure.
HRESULT readProvider(CertStoreProvider provider, const void* parameter, std::vector<CertificatePtr>& read) {
    switch (provider) {
    case CERT_STORE_PROV_MEMORY:
        // `read` stays empty and `parameter` is ignored: a memory store starts without
        // certificates.
        return S_OK;
    case CERT_STORE_PROV_SERIALIZED: {
        const auto* blob = static_cast<const CRYPT_DATA_BLOB*>(parameter);
        // A null pointer with a count of 0 passes and is parsed as an empty span; a null pointer
        // that claims 5 bytes is refused before anything reads through it.
        if (!blob || (!blob->pbData && blob->cbData))
            return E_INVALIDARG;
        auto stored = readSerializedStore({blob->pbData, blob->cbData});
        // Only a failed parse is an error here, while a certificate file, below, must also yield
        // at least one certificate.
        if (!stored)
            return CRYPT_E_ASN1_BADTAG;
        read = std::move(*stored);
        return S_OK;
    }
    case CERT_STORE_PROV_FILENAME_A:
    case CERT_STORE_PROV_FILENAME_W: {
        if (!parameter)
            return E_INVALIDARG;
        const auto bytes = readFileBytes(fileNameOf(provider, parameter), kMaxCertificateFileBytes);
        if (!bytes)
            return CRYPT_E_FILE_ERROR;
        read = readCertificateFile(*bytes);
        return read.empty() ? CRYPT_E_ASN1_BADTAG : S_OK;
    }
    default:
        return E_INVALIDARG;
    }
}

} // namespace

HCERTSTORE CertOpenSystemStoreA(HCRYPTPROV, LPCSTR name) {
    if (!name)
        return failNull<HCERTSTORE>(E_INVALIDARG);
    auto store = openSystemStore(name);
    if (!store)
        return failNull<HCERTSTORE>(E_INVALIDARG);
    return storeHandle(std::move(store));
}

HCERTSTORE CertOpenStore(CertStoreProvider provider, DWORD, HCRYPTPROV, DWORD flags, const void* parameter) {
    if (flags & ~CERT_STORE_READONLY_FLAG)
        return failNull<HCERTSTORE>(E_INVALIDARG);
    std::vector<CertificatePtr> read;
    if (const HRESULT hr = readProvider(provider, parameter, read); FAILED(hr))
        return failNull<HCERTSTORE>(hr);
    return storeHandle(memoryStore(std::move(read), (flags & CERT_STORE_READONLY_FLAG) != 0));
}

BOOL CertCloseStore(HCERTSTORE store, DWORD) {
    // A null handle counts as closed already; a handle that names nothing is an error.
    if (!store)
        return TRUE;
    return closeStoreHandle(store) ? TRUE : fail(E_INVALIDARG);
}

PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE store, PCCERT_CONTEXT previous) {
    const auto held = storeOf(store);
    // Looked up before the release below: the shared pointer keeps the previous entry usable for
    // next() once the handle is gone.
    const auto after = previous ? contextOf(previous) : nullptr;
    // The call uses up `previous` on every path, even when the store handle is bad, so the caller
    // must not free or use it again.
    if (previous)
        CertFreeCertificateContext(previous);
    // A `previous` that names nothing has to fail here: passed on as a null entry it would make
    // next() begin again at the first certificate, and a loop over the store might never end.
    if (!held || (previous && !after))
        return failNull<PCCERT_CONTEXT>(E_INVALIDARG);
    auto entry = held->next(after ? after->entry : nullptr);
    if (!entry)
        return failNull<PCCERT_CONTEXT>(CRYPT_E_NOT_FOUND);
    return contextHandle(held, std::move(entry));
}

PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD, DWORD, DWORD findType,
                                          const void* parameter, PCCERT_CONTEXT previous) {
    const auto* hash = static_cast<const CRYPT_HASH_BLOB*>(parameter);
    if (findType != CERT_FIND_SHA1_HASH || !hash || hash->cbData != 20 || !hash->pbData) {
        // `previous` is used up by a refused search too, just as the enumeration below would have
        // done.
        CertFreeCertificateContext(previous);
        return failNull<PCCERT_CONTEXT>(E_INVALIDARG);
    }
    std::array<BYTE, 20> wanted;
    std::memcpy(wanted.data(), hash->pbData, wanted.size());
    // Starting from `previous` lets repeated calls resume after the last hit. Each step frees the
    // context it moves on from, so the misses need no cleanup, and a hit goes back to the caller
    // still held.
    for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(store, previous); at;
         at = CertEnumCertificatesInStore(store, at)) {
        const auto context = contextOf(at);
        if (context && context->entry->certificate->thumbprint() == wanted)
            return at;
    }
    return failNull<PCCERT_CONTEXT>(CRYPT_E_NOT_FOUND);
}

BOOL CertAddCertificateContextToStore(HCERTSTORE store, PCCERT_CONTEXT context, DWORD disposition,
                                      PCCERT_CONTEXT* added) {
    // Cleared before any check, so that a refused call leaves null and not an old handle.
    if (added)
        *added = nullptr;
    const auto held = storeOf(store);
    const auto source = contextOf(context);
    if (!held || !source)
        return fail(E_INVALIDARG);
    EntryPtr entry;
    if (const HRESULT hr = held->add(source->entry->certificate, disposition, entry); FAILED(hr))
        return fail(hr);
    if (added && !(*added = contextHandle(held, std::move(entry))))
        return fail(E_OUTOFMEMORY);
    return TRUE;
}

BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT context) {
    // Looked up before the handle goes: the object keeps the entry and its store alive for
    // remove(). The handle is used up even when the deletion fails.
    const auto held = contextOf(context);
    CertFreeCertificateContext(context);
    if (!held)
        return fail(E_INVALIDARG);
    // A context of its own has no store to be deleted from.
    if (!held->store)
        return fail(E_ACCESSDENIED);
    const HRESULT hr = held->store->remove(held->entry);
    return SUCCEEDED(hr) ? TRUE : fail(hr);
}

BOOL CertSaveStore(HCERTSTORE store, DWORD, DWORD saveAs, DWORD saveTo, void* parameter, DWORD flags) {
    const auto held = storeOf(store);
    auto* blob = static_cast<CRYPT_DATA_BLOB*>(parameter);
    if (!held || saveAs != CERT_STORE_SAVE_AS_STORE || saveTo != CERT_STORE_SAVE_TO_MEMORY || !blob || flags)
        return fail(E_INVALIDARG);
    std::vector<CertificatePtr> certificates;
    // entries() returns a copy of the list, so later changes to the store do not disturb this
    // loop.
    for (const auto& entry : held->entries())
        certificates.push_back(entry->certificate);
    // A null `pbData` asks for the size alone, left in `cbData`; the store is serialized for that
    // call as well.
    return copyOut(writeSerializedStore(certificates), blob->pbData, &blob->cbData);
}
