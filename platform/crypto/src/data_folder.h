// The folder that holds the suite's lasting key containers and certificate stores.
#pragma once

#include <filesystem>
#include <optional>

namespace corvane::crypto {

// $XDG_DATA_HOME/corvane (~/.local/share/corvane when unset).
std::filesystem::path dataFolder();

// dataFolder() / `levels`, when it and every level on the way are the suite's own (0700, see
// corvane/base/owner_only.h); made when missing and `create` is set. Nothing when missing or refused.
std::optional<std::filesystem::path> ownDataFolder(const std::filesystem::path& levels, bool create);

} // namespace corvane::crypto
