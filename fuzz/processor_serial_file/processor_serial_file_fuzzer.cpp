// Reads arbitrary bytes as a text file of processor serial numbers; no row holds a line break, and the
// rows never hold more characters than the text.
#include "corvane/engine/processor_serial_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t characters = 0;
    for (const ProcessorSerialRow& row : ParseProcessorSerialText(text)) {
        const std::string_view name = row.userName.str(), serial = row.serial.str();
        if (name.find('\n') != std::string_view::npos ||
            serial.find_first_of(",\n") != std::string_view::npos)
            std::abort();
        characters += name.size() + serial.size();
    }
    if (characters > size)
        std::abort();
    return 0;
}
