/*
 * Hands out copies of cached CryptoAPI keys, found by a digest of the bytes that name them. take
 * looks under the lock, makes a missing key with the lock released, then locks and looks again
 * before it stores the result. Every handle the keeper destroys goes through drop.
 */
#include "kept_keys.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace corvane::services {

KeptKeys::KeptKeys(size_t capacity)
    : capacity_(RAND_bytes(digestKey_.data(), int(digestKey_.size())) == 1 ? capacity : 0) {}

KeptKeys::~KeptKeys() {
    for (Entry& entry : entries_)
        drop(entry);
    OPENSSL_cleanse(digestKey_.data(), digestKey_.size());
}

KeptKeys::Digest KeptKeys::digestOf(std::span<const BYTE> id) const {
    Digest digest{};
    unsigned size = 0;
    HMAC(EVP_sha256(), digestKey_.data(), int(digestKey_.size()), id.data(), id.size(), digest.data(), &size);
    return digest;
}

void KeptKeys::drop(Entry& entry) {
    if (entry.key)
        CryptDestroyKey(entry.key);
    entry.key = 0;
}

KeptKeys::Entry* KeptKeys::find(const Digest& id) {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.id == id; });
    return found == entries_.end() ? nullptr : &*found;
}

BOOL KeptKeys::take(std::span<const BYTE> id, const Maker& make, HCRYPTKEY* key) {
    const Digest digest = digestOf(id);
    {
        // The copy is made under the lock too, so no other call can evict and destroy the kept key
        // meanwhile.
        std::lock_guard lock(mutex_);
        if (const Entry* kept = find(digest))
            return CryptDuplicateKey(kept->key, nullptr, 0, key);
    }
    Entry made{digest};
    if (!make(&made.key))
        return FALSE;
    std::lock_guard lock(mutex_);
    // Another call may have made the same key meanwhile: the first one kept stays.
    if (const Entry* kept = find(digest)) {
        drop(made);
        return CryptDuplicateKey(kept->key, nullptr, 0, key);
    }
    if (capacity_ == 0) {
        *key = made.key;
        return TRUE;
    }
    // Age counts from insertion and a hit does not renew it: with capacity 2 and A, B kept, a new
    // C drops A even if A was just used. Entry has no destructor, so its key is destroyed before
    // the erase.
    if (entries_.size() == capacity_) {
        drop(entries_.front());
        entries_.erase(entries_.begin());
    }
    entries_.push_back(made);
    return CryptDuplicateKey(entries_.back().key, nullptr, 0, key);
}

} // namespace corvane::services
