/*
 * Wraps loadString so that callers get an empty text as nullopt.
 */
#include "corvane/ui/ui_strings.h"

#include "corvane/base/strings.h"

namespace corvane::ui {

std::optional<std::string> LoadUiString(UINT id) {
    std::string text = loadString(id);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace corvane::ui
