// Task memory that holds a secret (a private key, a token value): wiped before it is freed.
#pragma once

#include "corvane/com/memory.h"

#include <openssl/crypto.h>
#include <utility>

namespace corvane::engine {

inline void FreeTaskSecret(void* bytes, size_t length) {
    if (bytes && length)
        OPENSSL_cleanse(bytes, length);
    CoTaskMemFree(bytes);
}

// Owns a block until it is handed on.
struct TaskSecret {
    BYTE* bytes = nullptr;
    ULONG length = 0;

    TaskSecret() = default;
    TaskSecret(const TaskSecret&) = delete;
    TaskSecret& operator=(const TaskSecret&) = delete;
    ~TaskSecret() { FreeTaskSecret(bytes, length); }
    // Wipes and frees the block now.
    void Free() {
        FreeTaskSecret(bytes, length);
        bytes = nullptr;
        length = 0;
    }
    BYTE* Release() {
        length = 0;
        return std::exchange(bytes, nullptr);
    }
};

} // namespace corvane::engine
