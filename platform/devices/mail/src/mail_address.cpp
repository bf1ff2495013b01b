// Which recipient addresses go to the composer.
#include "corvane/devices/simple_mapi.h"

#include <cstring>

namespace corvane::devices {

bool IsPlainMailAddress(const char* address) {
    if (!address || address[0] == '-')
        return false;
    const char* at = std::strchr(address, '@');
    if (!at || at == address || at[1] == '\0' || std::strchr(at + 1, '@'))
        return false;
    for (const char* c = address; *c; ++c) {
        // Unsigned, because bytes from 0x80 up are negative in a signed char and would be refused
        // as control characters by the comparison with ' '. Non-ASCII letters therefore pass.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte <= ' ' || byte == 0x7F || std::strchr("?&%,", byte))
            return false;
    }
    return true;
}

} // namespace corvane::devices
