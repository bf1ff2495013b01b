// An HTML page's bytes with its object elements taken out: any bytes, any nesting of start and end marks.
#include "object_elements.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> page(data, data + size);
    const size_t kept = StripObjectElements(page, size);
    // Never longer than the page, NUL-terminated, with no NUL inside.
    if (kept > size || page.size() <= kept || page[kept] != '\0' || std::memchr(page.data(), 0, kept))
        std::abort();
    return 0;
}
