// Registry text from a file: importing any bytes never crashes, and every value line that parses formats
// back to a line that parses to the same value.
#include "corvane/base/registry_text.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A registry of the fuzzer's own, so imports never touch the user's settings.
void useScratchRegistry() {
    static const bool done = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("corvane-fuzz-registry-" + std::to_string(getpid()));
        std::filesystem::remove(path);
        setenv("CORVANE_REGISTRY", path.c_str(), 1);
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    useScratchRegistry();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (const auto value = corvane::parseRegistryValue(text.substr(start, end - start))) {
            const auto again = corvane::parseRegistryValue(corvane::formatRegistryValue(*value));
            if (!again || again->name != value->name || again->type != value->type ||
                again->data != value->data)
                std::abort();
        }
        start = end + 1;
    }

    corvane::importRegistry(text);
    std::string dump;
    corvane::exportWholeRegistry(dump);
    return 0;
}
