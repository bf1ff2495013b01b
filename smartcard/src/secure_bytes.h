// Byte buffers that may hold a PIN are wiped before their memory is given back.
#pragma once

#include <cstddef>
#include <string.h>

namespace corvane::smartcard {

inline void Wipe(void* bytes, size_t length) {
    if (bytes && length)
        explicit_bzero(bytes, length);
}

// A vector-like owner whose storage is wiped on every release.
template <class Vector> void WipeAndClear(Vector& bytes) {
    Wipe(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
}

} // namespace corvane::smartcard
