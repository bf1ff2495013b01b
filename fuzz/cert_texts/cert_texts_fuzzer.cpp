// The first byte picks the date order, the rest is the text. A date that reads must have fields of the
// digits it allows and must read back the same once written; breaking an X.500 name into lines changes
// only characters that follow a comma, and never the last one.
#include "corvane/engine_ui/cert_dates.h"
#include "corvane/engine_ui/x500_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace corvane::engine_ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int order = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (const auto date = ParseDate(text, order)) {
        if (date->day < 0 || date->day > 99 || date->month < 0 || date->month > 99 || date->year < 0 ||
            date->year > 9999)
            std::abort();
        if (ParseDate(FormatDate(*date, order), order) != date)
            std::abort();
        IsValidDate(*date);
    }

    const std::string lines = BreakX500Lines(text);
    if (lines.size() != text.size())
        std::abort();
    for (size_t at = 0; at < text.size(); ++at) {
        if (lines[at] == text[at])
            continue;
        if (lines[at] != '\n' || at == 0 || at + 1 == text.size() || text[at - 1] != ',')
            std::abort();
    }
    return 0;
}
