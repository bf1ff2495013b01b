/*
 * Keeps RSA key pairs in named containers and finds those containers by name. A name registered by
 * markTemporary() lives only in a map that owns its container. Other names map to a hashed file in
 * the key folder, and a weak pointer lets handles share one live object while any of them holds
 * it. setPair() rewrites the whole file on each change, and open() parses it only when no live
 * object exists. Locks are taken store first, container second, and that order must be kept.
 */
#include "key_container.h"

#include "corvane/base/data_folder.h"
#include "corvane/base/little_endian.h"
#include "corvane/crypto/containers.h"
#include "file_bytes.h"

#include <atomic>
#include <cstdio>
#include <openssl/evp.h>
#include <unistd.h>

namespace corvane::crypto {

namespace {

// Stored low byte first, this is 43 56 4B 43, which spells the letters in file order.
constexpr DWORD kFileMagic = 0x434B5643; // "CVKC"
// parseFile() accepts exactly this number, so a changed layout needs a new one.
constexpr DWORD kFileVersion = 1;
// Bits of a slot's flags: an exportable pair is stored as 3, a non-exportable one as 1, an empty
// slot as 0.
constexpr DWORD kPairPresent = 1;
constexpr DWORD kPairExportable = 2;
// Indexed by slot, so the order must match slotOf() and the order of pairs_.
constexpr ALG_ID kPairAlg[2] = {CALG_RSA_KEYX, CALG_RSA_SIGN};
// A container file holds two private blobs; anything longer is not one of ours.
constexpr uintmax_t kMaxFileBytes = 64 * 1024;
constexpr const char* kKeyLevel = "keys";

// Maps a key specification to its index in pairs_; any other value gives no slot, which callers
// must test before indexing.
std::optional<size_t> slotOf(DWORD keySpec) {
    if (keySpec == AT_KEYEXCHANGE)
        return 0;
    if (keySpec == AT_SIGNATURE)
        return 1;
    return std::nullopt;
}

std::string hexOfSha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < size; ++i) {
        // Two digits per byte keep leading zeros, so 0x0A becomes "0a" and the 32-byte digest
        // gives 64 characters.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Writes `bytes` as container file `file` through a new file of mode 0600 beside it and a rename, so that a
// reader sees either the old container or the new one and no one else can read the keys at any time.
HRESULT writeWhole(const std::filesystem::path& file, const std::vector<BYTE>& bytes) {
    // Only the last component of `file` is used below; the folder is obtained afresh for each
    // write.
    const CheckedFolder folder = ownDataFolder(kKeyLevel, true);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return folder.replaceFile(file.filename().string(), text) ? S_OK : NTE_FAIL;
}

} // namespace

// Returns a copy that shares the key object, so a caller can go on using the key after the pair is
// replaced or the container removed. A deleted container answers as if it were empty.
std::optional<KeyPair> KeyContainer::pair(DWORD keySpec) const {
    const auto slot = slotOf(keySpec);
    std::lock_guard lock(mutex_);
    if (!slot || deleted_)
        return std::nullopt;
    return pairs_[*slot];
}

HRESULT KeyContainer::setPair(DWORD keySpec, KeyPair pair) {
    const auto slot = slotOf(keySpec);
    if (!slot)
        return NTE_BAD_ALGID;
    std::lock_guard lock(mutex_);
    if (deleted_)
        return NTE_BAD_KEYSET;
    // Kept so that a failed write can put it back, leaving memory in step with the old file.
    auto previous = std::move(pairs_[*slot]);
    pairs_[*slot] = std::move(pair);
    if (!file_)
        return S_OK;
    // Runs with mutex_ held, so two changes cannot write their files in the wrong order.
    const HRESULT hr = writeWhole(*file_, fileBytes());
    if (FAILED(hr))
        pairs_[*slot] = std::move(previous);
    return hr;
}

// Lays out magic and version, then flags, length and blob for each slot. An empty container takes
// 8 + 2 * 8 = 24 bytes. It takes no lock itself: setPair() already holds mutex_, which is not
// recursive, and create() calls it before the object is shared.
std::vector<BYTE> KeyContainer::fileBytes() const {
    std::vector<BYTE> out;
    putDword(out, kFileMagic);
    putDword(out, kFileVersion);
    for (size_t slot = 0; slot < 2; ++slot) {
        const auto& pair = pairs_[slot];
        const auto blob = pair ? pair->key->toBlob(PRIVATEKEYBLOB, kPairAlg[slot]) : std::vector<BYTE>{};
        putDword(out, blob.empty() ? 0 : kPairPresent | (pair->exportable ? kPairExportable : 0));
        putDword(out, DWORD(blob.size()));
        putBytes(out, blob);
    }
    return out;
}

// Reads back what fileBytes() wrote. One bad slot rejects the whole file, so a caller never gets
// half a container.
std::optional<std::array<std::optional<KeyPair>, 2>> KeyContainer::parseFile(std::span<const BYTE> bytes) {
    ByteReader in(bytes);
    if (in.dword() != kFileMagic || in.dword() != kFileVersion)
        return std::nullopt;
    std::array<std::optional<KeyPair>, 2> pairs;
    for (auto& pair : pairs) {
        const auto flags = in.dword();
        const auto length = in.dword();
        // Flags are read before the length, so having a length means the flags were there too and
        // can be dereferenced below.
        if (!length)
            return std::nullopt;
        const auto blobBytes = in.bytes(*length);
        if (!blobBytes)
            return std::nullopt;
        // The blob bytes have been consumed by now, so the reader already stands at the next slot.
        if (!(*flags & kPairPresent))
            continue;
        RsaBlob blob;
        if (FAILED(parseRsaBlob(*blobBytes, blob)) || blob.header.type != PRIVATEKEYBLOB)
            return std::nullopt;
        auto key = RsaKey::fromBlob(blob);
        if (!key)
            return std::nullopt;
        pair = KeyPair{std::move(key), (*flags & kPairExportable) != 0};
    }
    return pairs;
}

ContainerStore& ContainerStore::instance() {
    static ContainerStore store;
    return store;
}

// The name stays registered after remove(), so creating it again still makes a container in
// memory.
void ContainerStore::markTemporary(const std::string& name) {
    std::lock_guard lock(mutex_);
    temporaryNames_.insert(name);
}

// Expects the caller to hold mutex_; locking here would deadlock open(), create() and remove().
bool ContainerStore::isTemporary(const std::string& name) const {
    return temporaryNames_.count(name) != 0;
}

std::filesystem::path ContainerStore::fileOf(const std::string& name) const {
    // Container names come from users and certificates: the file is named by their hash, never by them.
    return keyFolder() / (hexOfSha256(name) + ".key");
}

HRESULT ContainerStore::open(const std::string& name, std::shared_ptr<KeyContainer>& container) {
    std::lock_guard lock(mutex_);
    if (isTemporary(name)) {
        const auto found = temporary_.find(name);
        if (found == temporary_.end())
            return NTE_BAD_KEYSET;
        container = found->second;
        return S_OK;
    }
    const auto file = fileOf(name);
    // Keys another user could have put in place are not this user's keys.
    const auto bytes =
        readFileBytes(ownDataFolder(kKeyLevel, false).ownFile(file.filename().string()), kMaxFileBytes);
    // This inserts an empty entry for an unknown name, so the failure paths below erase it again.
    auto& shared = lasting_[name];
    if (auto alive = shared.lock()) {
        // The file is gone although handles still share the object, for example after another
        // process removed it. Marking it deleted makes later setPair() calls through those handles
        // fail instead of bringing the file back.
        if (!bytes) {
            std::lock_guard containerLock(alive->mutex_);
            alive->deleted_ = true;
            lasting_.erase(name);
            return NTE_BAD_KEYSET;
        }
        container = alive;
        return S_OK;
    }
    if (!bytes) {
        lasting_.erase(name);
        return NTE_BAD_KEYSET;
    }
    auto pairs = KeyContainer::parseFile(*bytes);
    if (!pairs) {
        lasting_.erase(name);
        return NTE_BAD_KEYSET;
    }
    auto made = std::make_shared<KeyContainer>(name, file);
    made->pairs_ = std::move(*pairs);
    // A weak pointer, so the keys leave memory with the last handle and the next open reads the
    // file again.
    shared = made;
    container = std::move(made);
    return S_OK;
}

HRESULT ContainerStore::create(const std::string& name, std::shared_ptr<KeyContainer>& container) {
    std::lock_guard lock(mutex_);
    if (isTemporary(name)) {
        // A new name gets a null entry here, which is how it is told from an existing container.
        auto& slot = temporary_[name];
        if (slot)
            return NTE_EXISTS;
        slot = std::make_shared<KeyContainer>(name, std::nullopt);
        container = slot;
        return S_OK;
    }
    const auto file = fileOf(name);
    const CheckedFolder folder = ownDataFolder(kKeyLevel, true);
    if (folder.holds(file.filename().string()))
        return NTE_EXISTS;
    auto made = std::make_shared<KeyContainer>(name, file);
    // Written before it is registered, so a failed write leaves no entry for a container that has
    // no file.
    if (const HRESULT hr = writeWhole(file, made->fileBytes()); FAILED(hr))
        return hr;
    lasting_[name] = made;
    container = std::move(made);
    return S_OK;
}

HRESULT ContainerStore::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Declared outside the locked block below, so the container and its mutex outlive the lock on
    // that mutex.
    std::shared_ptr<KeyContainer> gone;
    if (isTemporary(name)) {
        const auto found = temporary_.find(name);
        if (found == temporary_.end())
            return NTE_BAD_KEYSET;
        gone = std::move(found->second);
        temporary_.erase(found);
    } else {
        if (!ownDataFolder(kKeyLevel, false).removeFile(fileOf(name).filename().string()))
            return NTE_BAD_KEYSET;
        if (const auto found = lasting_.find(name); found != lasting_.end()) {
            gone = found->second.lock();
            lasting_.erase(found);
        }
    }
    if (gone) {
        std::lock_guard containerLock(gone->mutex_);
        // Handles may still hold the object; the flag stops them from writing the file again, and
        // dropping the pairs releases the keys early.
        gone->deleted_ = true;
        gone->pairs_ = {};
    }
    return S_OK;
}

// Joins stem, process id and a counter in hex: stem "tmp" in process 4660 gives "tmp#1234.0", then
// "tmp#1234.1". The name is registered before it is returned, so it cannot reach the file branch.
std::string temporaryContainerName(std::string_view stem) {
    static std::atomic<unsigned> counter{0};
    char unique[40];
    std::snprintf(unique, sizeof unique, "#%x.%x", unsigned(::getpid()), counter++);
    std::string name = std::string(stem) + unique;
    ContainerStore::instance().markTemporary(name);
    return name;
}

std::filesystem::path keyFolder() {
    return dataFolder() / kKeyLevel;
}

} // namespace corvane::crypto
