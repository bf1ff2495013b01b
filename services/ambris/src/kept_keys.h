// Keys that are slow to make (derived from a password, imported from a blob), kept for the next call that
// names the same bytes. A kept key is never used itself: each call gets a copy of its own, so calls on
// several threads never share an RC4 stream, and a key replaced while a call still runs stays whole for
// that call. The bytes that name a key are wiped, and the key destroyed, when it is replaced and when the
// keeper goes.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace corvane::services {

class KeptKeys {
public:
    // Makes a key into its argument: TRUE, or FALSE with the thread's last error set.
    using Maker = std::function<BOOL(HCRYPTKEY*)>;

    explicit KeptKeys(size_t capacity) : capacity_(capacity) {}
    ~KeptKeys();
    KeptKeys(const KeptKeys&) = delete;
    KeptKeys& operator=(const KeptKeys&) = delete;

    // A key of the caller's own (destroyed by the caller) for `id`: a copy of the kept one, or else of a
    // key that `make` makes, which is then kept in place of the oldest. `make` runs without the lock, so
    // a slow one holds up no call for another key. FALSE with the thread's last error set.
    BOOL take(std::span<const BYTE> id, const Maker& make, HCRYPTKEY* key);

private:
    struct Entry {
        std::vector<BYTE> id;
        HCRYPTKEY key = 0;
    };
    static void drop(Entry& entry);
    Entry* find(std::span<const BYTE> id);

    std::mutex mutex_;
    std::vector<Entry> entries_; // oldest first
    size_t capacity_;
};

} // namespace corvane::services
