// The folder that holds what the suite keeps for the user: key containers, certificate stores, the editor's
// preview shape.
#pragma once

#include "corvane/base/owner_only.h"

#include <filesystem>

namespace corvane {

// $XDG_DATA_HOME/corvane (~/.local/share/corvane when unset).
std::filesystem::path dataFolder();

// dataFolder() / `levels`, opened with every folder on the way under the owner rule and each of its own
// levels the suite's own (owner_only.h); made when missing and `create` is set. Trusted only
// when all of them qualify.
CheckedFolder ownDataFolder(const std::filesystem::path& levels, bool create);

} // namespace corvane
