#include "corvane/engine_ui/x500_text.h"

namespace corvane::engine_ui {

std::string BreakX500Lines(std::string_view name) {
    std::string lines(name);
    bool quoted = false;
    // Quotes are counted in the name as given: a break may replace the quote that opens a quoted part.
    for (size_t at = 0; at + 2 < lines.size(); ++at) {
        if (name[at] == '"')
            quoted = !quoted;
        else if (name[at] == ',' && !quoted)
            lines[at + 1] = '\n';
    }
    return lines;
}

} // namespace corvane::engine_ui
