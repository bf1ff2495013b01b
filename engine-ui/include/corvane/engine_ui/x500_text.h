// An X.500 name shown in a message box: one attribute per line.
#pragma once

#include <string>
#include <string_view>

namespace corvane::engine_ui {

// The character after each comma that is preceded by an even number of double quotes (a comma outside a
// quoted value) becomes a line break; the last character is never changed.
std::string BreakX500Lines(std::string_view name);

} // namespace corvane::engine_ui
