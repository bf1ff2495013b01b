#include "corvane/engine_ui/x500_text.h"

namespace corvane::engine_ui {

std::string BreakX500Lines(std::string_view name) {
    std::string lines(name);
    bool quoted = false;
    for (size_t at = 0; at + 2 < lines.size(); ++at) {
        if (lines[at] == '"')
            quoted = !quoted;
        else if (lines[at] == ',' && !quoted)
            lines[at + 1] = '\n';
    }
    return lines;
}

} // namespace corvane::engine_ui
