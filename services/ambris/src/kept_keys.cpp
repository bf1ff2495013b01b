#include "kept_keys.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace corvane::services {

KeptKeys::~KeptKeys() {
    for (Entry& entry : entries_)
        drop(entry);
}

void KeptKeys::drop(Entry& entry) {
    OPENSSL_cleanse(entry.id.data(), entry.id.size());
    entry.id.clear();
    if (entry.key)
        CryptDestroyKey(entry.key);
    entry.key = 0;
}

KeptKeys::Entry* KeptKeys::find(std::span<const BYTE> id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return std::equal(entry.id.begin(), entry.id.end(), id.begin(), id.end());
    });
    return found == entries_.end() ? nullptr : &*found;
}

BOOL KeptKeys::take(std::span<const BYTE> id, const Maker& make, HCRYPTKEY* key) {
    {
        std::lock_guard lock(mutex_);
        if (const Entry* kept = find(id))
            return CryptDuplicateKey(kept->key, nullptr, 0, key);
    }
    Entry made{std::vector<BYTE>(id.begin(), id.end())};
    if (!make(&made.key)) {
        OPENSSL_cleanse(made.id.data(), made.id.size());
        return FALSE;
    }
    std::lock_guard lock(mutex_);
    // Another call may have made the same key meanwhile: the first one kept stays.
    if (const Entry* kept = find(id)) {
        drop(made);
        return CryptDuplicateKey(kept->key, nullptr, 0, key);
    }
    if (entries_.size() == capacity_) {
        drop(entries_.front());
        entries_.erase(entries_.begin());
    }
    entries_.push_back(std::move(made));
    return CryptDuplicateKey(entries_.back().key, nullptr, 0, key);
}

} // namespace corvane::services
