// Byte buffers that may hold a PIN are wiped before their memory is given back.
#pragma once

#include <cstddef>
#include <string.h>

namespace corvane::smartcard {

inline void Wipe(void* bytes, size_t length) {
    if (bytes && length)
        explicit_bzero(bytes, length);
}

} // namespace corvane::smartcard
