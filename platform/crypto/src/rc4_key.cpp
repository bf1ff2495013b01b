/*
 * Runs RC4 as a resumable stream over OpenSSL. create() sets up a key from secret bytes, apply()
 * transforms data in place and advances the stream, and copy() duplicates the key with its current
 * position. The mutex guards the stream position, while restart() relies on its caller for
 * locking.
 */
#include "rc4_key.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace corvane::crypto {

namespace {

// The RC4 cipher of a library context holding the legacy and default providers; made once, kept for the
// life of the process.
const EVP_CIPHER* rc4Cipher() {
    // The separate library context keeps the legacy provider out of the default one. A failure is
    // remembered too: the cipher stays null and create() keeps returning null.
    static const EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context || !OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(context, "RC4", nullptr);
    }();
    return cipher;
}

} // namespace

std::unique_ptr<Rc4Key> Rc4Key::create(std::span<const BYTE> secret) {
    if (secret.empty() || secret.size() > kMaxRc4Bytes || !rc4Cipher())
        return nullptr;
    std::unique_ptr<Rc4Key> key(new Rc4Key);
    key->secret_.assign(secret.begin(), secret.end());
    key->cipherKey_ = key->secret_;
    // Short secrets are padded with zeros to the generated length: 5 bytes are followed by
    // kGeneratedRc4Bytes - 5 zeros. secret_ keeps the original length.
    if (key->cipherKey_.size() < kGeneratedRc4Bytes)
        key->cipherKey_.resize(kGeneratedRc4Bytes, 0);
    key->stream_ = EVP_CIPHER_CTX_new();
    if (!key->stream_ || !key->restart())
        return nullptr;
    return key;
}

Rc4Key::~Rc4Key() {
    EVP_CIPHER_CTX_free(stream_);
    OPENSSL_cleanse(secret_.data(), secret_.size());
    OPENSSL_cleanse(cipherKey_.data(), cipherKey_.size());
}

std::unique_ptr<Rc4Key> Rc4Key::copy() {
    // Stops apply() from moving the stream while it is copied.
    std::lock_guard lock(mutex_);
    std::unique_ptr<Rc4Key> key(new Rc4Key);
    key->secret_ = secret_;
    key->cipherKey_ = cipherKey_;
    key->stream_ = EVP_CIPHER_CTX_new();
    if (!key->stream_ || EVP_CIPHER_CTX_copy(key->stream_, stream_) != 1)
        return nullptr;
    return key;
}

// Returns the stream to its first byte. The cipher is chosen first and the key length set next,
// because the length must be known before the key is loaded.
bool Rc4Key::restart() {
    return EVP_CipherInit_ex2(stream_, rc4Cipher(), nullptr, nullptr, 1, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_key_length(stream_, int(cipherKey_.size())) == 1 &&
           EVP_CipherInit_ex2(stream_, nullptr, cipherKey_.data(), nullptr, 1, nullptr) == 1;
}

// Encrypts and decrypts alike, since RC4 only XORs its stream into the data. Calls continue where
// the last one stopped; `final` rewinds, so the next message starts from the first stream byte. On
// failure, earlier slices are already changed.
bool Rc4Key::apply(std::span<BYTE> data, bool final) {
    std::lock_guard lock(mutex_);
    size_t done = 0;
    // EVP works on int lengths; run long buffers in slices.
    while (done < data.size()) {
        // A buffer of 2.5 GiB runs as slices of 1, 1 and 0.5 GiB.
        const int slice = int(std::min<size_t>(data.size() - done, 1 << 30));
        int written = 0;
        if (EVP_CipherUpdate(stream_, data.data() + done, &written, data.data() + done, slice) != 1)
            return false;
        done += size_t(slice);
    }
    return !final || restart();
}

} // namespace corvane::crypto
