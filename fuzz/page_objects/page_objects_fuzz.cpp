// An HTML page's bytes with a control's state taken out, as the HTML5 parser builds the page: any bytes, any
// nesting of elements, tags and attributes left open. The first 16 bytes are the control's class.
#include "corvane/page/page_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16)
        return 0;
    const CLSID controlClass = corvane::guidFromBytes(data);
    const std::string_view page(reinterpret_cast<const char*>(data + 16), size - 16);
    // Only ever leaves bytes out.
    if (corvane::LeaveOutControlState(page, controlClass).size() > page.size())
        std::abort();
    return 0;
}
