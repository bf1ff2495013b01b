// An RC4 session key and its running key stream. RC4 comes from OpenSSL's legacy provider, loaded into a
// library context of this layer's own so that the rest of the process keeps OpenSSL's defaults.
#pragma once

#include "corvane/crypto/cryptoapi.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct evp_cipher_ctx_st;

namespace corvane::crypto {

inline constexpr size_t kGeneratedRc4Bytes = 16;
// RC4 takes keys of 1 to 256 bytes.
inline constexpr size_t kMaxRc4Bytes = 256;

class Rc4Key {
public:
    // Null when the legacy provider is missing or the length is out of range.
    static std::unique_ptr<Rc4Key> create(std::span<const BYTE> secret);
    ~Rc4Key();
    Rc4Key(const Rc4Key&) = delete;
    Rc4Key& operator=(const Rc4Key&) = delete;

    // The key's own bytes, as a SIMPLEBLOB carries them.
    std::span<const BYTE> secret() const { return secret_; }
    // The same key with a stream of its own, standing where this one's stands; null when OpenSSL fails.
    std::unique_ptr<Rc4Key> copy();
    // Runs the key stream over `data` in place; `final` restarts the stream afterwards.
    bool apply(std::span<BYTE> data, bool final);

private:
    Rc4Key() = default;
    bool restart();

    std::vector<BYTE> secret_;
    // What RC4 is keyed with: a key shorter than 128 bits is completed with zero bytes, the zero salt that
    // CryptoAPI gives short RC4 keys (a 40-bit key runs as 5 key bytes and 11 zero bytes).
    std::vector<BYTE> cipherKey_;
    evp_cipher_ctx_st* stream_ = nullptr;
    std::mutex mutex_;
};

} // namespace corvane::crypto
