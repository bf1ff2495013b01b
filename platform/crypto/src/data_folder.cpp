#include "data_folder.h"

#include "corvane/base/owner_only.h"

#include <cstdlib>

namespace corvane::crypto {

std::filesystem::path dataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::filesystem::path(data) / "corvane";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "corvane";
}

std::optional<std::filesystem::path> ownDataFolder(const std::filesystem::path& levels, bool create) {
    // Every level counts: another user who may write a level above a store could put a folder of their
    // choice in the store's place.
    std::filesystem::path folder = dataFolder();
    if (ownFolder(folder, create) != Trust::Trusted)
        return std::nullopt;
    for (const auto& level : levels) {
        folder /= level;
        if (ownFolder(folder, create) != Trust::Trusted)
            return std::nullopt;
    }
    return folder;
}

} // namespace corvane::crypto
