#include "corvane/base/random.h"

#include <cerrno>
#include <sys/random.h>

namespace corvane {

bool systemRandom(void* bytes, std::size_t size) {
    auto* out = static_cast<unsigned char*>(bytes);
    while (size > 0) {
        // Large requests may be answered in parts, and a signal may interrupt one.
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out += got;
        size -= std::size_t(got);
    }
    return true;
}

} // namespace corvane
