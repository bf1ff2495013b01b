// Keys that are slow to make (derived from a password, imported from a blob), kept for the next call that
// names the same bytes. A kept key is never used itself: each call gets a copy of its own, so calls on
// several threads never share an RC4 stream, and a key replaced while a call still runs stays whole for
// that call. The keeper holds only a digest of the bytes that name a key, never the bytes (a password, a
// deciphered private key): HMAC-SHA-256 under a random key of the keeper's own, so that a kept name cannot
// be matched against guessed passwords without that key (without random bytes for it, nothing is kept).
// A key is destroyed when it is replaced and when the keeper goes.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <array>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace corvane::services {

class KeptKeys {
public:
    // Makes a key into its argument: TRUE, or FALSE with the thread's last error set.
    using Maker = std::function<BOOL(HCRYPTKEY*)>;

    explicit KeptKeys(size_t capacity);
    ~KeptKeys();
    KeptKeys(const KeptKeys&) = delete;
    KeptKeys& operator=(const KeptKeys&) = delete;

    // A key of the caller's own (destroyed by the caller) for `id`: a copy of the kept one, or else of a
    // key that `make` makes, which is then kept in place of the oldest. `make` runs without the lock, so
    // a slow one holds up no call for another key. FALSE with the thread's last error set.
    BOOL take(std::span<const BYTE> id, const Maker& make, HCRYPTKEY* key);

private:
    using Digest = std::array<BYTE, 32>;
    struct Entry {
        Digest id{};
        HCRYPTKEY key = 0;
    };
    Digest digestOf(std::span<const BYTE> id) const;
    static void drop(Entry& entry);
    Entry* find(const Digest& id);

    std::mutex mutex_;
    std::vector<Entry> entries_; // oldest first
    size_t capacity_;
    std::array<BYTE, 32> digestKey_{};
};

} // namespace corvane::services
