// The string table the UI reads by id: message boxes by id, sheet captions, pane and tool-tip texts.
#pragma once

#include "corvane/base/types.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane::ui {

using StringSource = std::function<std::optional<std::string>(UINT id)>;

// Installs the program's string table; the previous source is returned.
StringSource SetStringSource(StringSource source);
// The ANSI text of string `id`, or nothing when the table has none.
std::optional<std::string> LoadUiString(UINT id);

} // namespace corvane::ui
