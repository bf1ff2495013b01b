// The folder that holds the suite's lasting key containers and certificate stores.
#pragma once

#include <filesystem>

namespace corvane::crypto {

// $XDG_DATA_HOME/corvane (~/.local/share/corvane when unset).
std::filesystem::path dataFolder();

} // namespace corvane::crypto
