// The password of a file to import: one line of standard input, or typed at the terminal without echo.
// It is never taken from the command line, where other users of the machine could read it.
#pragma once

#include <optional>
#include <string>

namespace corvane::certstore {

std::optional<std::string> passwordFromStandardInput();
// Nothing when there is no terminal to ask on.
std::optional<std::string> passwordFromTerminal(const std::string& prompt);

} // namespace corvane::certstore
