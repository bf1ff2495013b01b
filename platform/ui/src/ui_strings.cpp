#include "corvane/ui/ui_strings.h"

#include <utility>

namespace corvane::ui {

namespace {
StringSource& source() {
    static StringSource current;
    return current;
}
} // namespace

StringSource SetStringSource(StringSource next) { return std::exchange(source(), std::move(next)); }

std::optional<std::string> LoadUiString(UINT id) {
    if (!source())
        return std::nullopt;
    return source()(id);
}

} // namespace corvane::ui
