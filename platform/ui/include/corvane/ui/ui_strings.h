// The one place the UI reads texts by id (message boxes by id, sheet captions): the string tables of the
// program or shared object the UI is linked into.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>

namespace corvane::ui {

// The ANSI text of string `id`, or nothing when the tables have none.
std::optional<std::string> LoadUiString(UINT id);

} // namespace corvane::ui
