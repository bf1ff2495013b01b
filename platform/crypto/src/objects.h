// What the handles of the layer stand for, and the table that turns handles back into objects. Handles
// are numbers from one counter, so a handle of one kind is never taken for another.
#pragma once

#include "cert_objects.h"
#include "key_container.h"
#include "rc4_key.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>

// Declared by struct tag so that users of this header need no OpenSSL headers.
struct evp_md_ctx_st;
struct evp_md_st;

namespace corvane::crypto {

// One opened provider handle. Several providers may share one container, and keys and hashes hold
// their provider, so it outlives the release of its handle.
struct Provider {
    std::shared_ptr<KeyContainer> container;
};

// An RSA key as seen through one handle. The key itself is shared and constant, while alg and
// exportable belong to this object.
struct RsaKeyObject {
    std::shared_ptr<const RsaKey> key;
    ALG_ID alg = CALG_RSA_KEYX;
    bool exportable = false;
};

// A key of either kind behind one handle type. Callers ask rsa() or rc4() and treat null as the
// wrong kind of key.
struct Key {
    std::shared_ptr<Provider> provider;
    std::variant<RsaKeyObject, std::unique_ptr<Rc4Key>> value;

    RsaKeyObject* rsa() { return std::get_if<RsaKeyObject>(&value); }
    Rc4Key* rc4() {
        // get_if gives null when the variant holds an RSA key, so it is tested before the inner
        // pointer is read.
        auto* held = std::get_if<std::unique_ptr<Rc4Key>>(&value);
        return held ? held->get() : nullptr;
    }
};

// A running digest that owns its OpenSSL context, hence no copying. The mutex lets threads share
// one handle.
class Hash {
public:
    Hash(std::shared_ptr<Provider> provider, ALG_ID alg);
    ~Hash();
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    bool valid() const { return context_ != nullptr; }
    const std::shared_ptr<Provider>& provider() const { return provider_; }
    const evp_md_st* md() const { return md_; }
    // NTE_BAD_HASH_STATE once the value was taken.
    HRESULT add(std::span<const BYTE> bytes);
    // Finishes the hash on first use.
    std::vector<BYTE> value();

private:
    std::shared_ptr<Provider> provider_;
    const evp_md_st* md_;
    evp_md_ctx_st* context_;
    std::vector<BYTE> value_;
    bool finished_ = false;
    std::mutex mutex_;
};

// Maps numeric handles to shared objects, with one table for each kind under a single mutex and
// counter.
class Handles {
public:
    static Handles& instance();

    ULONG_PTR add(std::shared_ptr<Provider> object) { return insert(providers_, std::move(object)); }
    ULONG_PTR add(std::shared_ptr<Key> object) { return insert(keys_, std::move(object)); }
    ULONG_PTR add(std::shared_ptr<Hash> object) { return insert(hashes_, std::move(object)); }
    ULONG_PTR add(std::shared_ptr<CertStore> object) { return insert(stores_, std::move(object)); }
    ULONG_PTR add(std::shared_ptr<const CertContext> object) { return insert(contexts_, std::move(object)); }

    // Lookups give null for an unknown or removed handle and for one of another kind, since only
    // the table of the requested kind is searched.
    std::shared_ptr<Provider> provider(ULONG_PTR handle) { return find(providers_, handle); }
    std::shared_ptr<Key> key(ULONG_PTR handle) { return find(keys_, handle); }
    std::shared_ptr<Hash> hash(ULONG_PTR handle) { return find(hashes_, handle); }
    std::shared_ptr<CertStore> store(ULONG_PTR handle) { return find(stores_, handle); }
    std::shared_ptr<const CertContext> context(ULONG_PTR handle) { return find(contexts_, handle); }

    // Removal ends the handle, not necessarily the object: whoever still holds a shared pointer
    // keeps it alive. False means the handle was not in that table.
    bool removeProvider(ULONG_PTR handle) { return erase(providers_, handle); }
    bool removeKey(ULONG_PTR handle) { return erase(keys_, handle); }
    bool removeHash(ULONG_PTR handle) { return erase(hashes_, handle); }
    bool removeStore(ULONG_PTR handle) { return erase(stores_, handle); }
    bool removeContext(ULONG_PTR handle) { return erase(contexts_, handle); }

private:
    template <class T> using Table = std::unordered_map<ULONG_PTR, std::shared_ptr<T>>;

    template <class T> ULONG_PTR insert(Table<T>& table, std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        const ULONG_PTR handle = next_++;
        table.emplace(handle, std::move(object));
        return handle;
    }
    template <class T> std::shared_ptr<T> find(Table<T>& table, ULONG_PTR handle) {
        // The pointer is copied under the lock, so the object stays alive for the caller even if
        // another thread removes the handle right after.
        std::lock_guard lock(mutex_);
        const auto found = table.find(handle);
        return found == table.end() ? nullptr : found->second;
    }
    template <class T> bool erase(Table<T>& table, ULONG_PTR handle) {
        // Declared before the lock and therefore destroyed after it is released, so an object's
        // destructor never runs while the table is locked.
        std::shared_ptr<T> gone;
        std::lock_guard lock(mutex_);
        const auto found = table.find(handle);
        if (found == table.end())
            return false;
        gone = std::move(found->second);
        table.erase(found);
        return true;
    }

    std::mutex mutex_;
    // The first object gets 65536 and the next 65537, whatever their kinds. Numbers are not reused
    // after removal, so a stale handle does not reach a newer object.
    ULONG_PTR next_ = 0x10000;
    Table<Provider> providers_;
    Table<Key> keys_;
    Table<Hash> hashes_;
    Table<CertStore> stores_;
    Table<const CertContext> contexts_;
};

// The hash function of a CryptoAPI hash algorithm, or null.
const evp_md_st* mdOf(ALG_ID alg);

} // namespace corvane::crypto
