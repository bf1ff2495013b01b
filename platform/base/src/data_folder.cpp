#include "corvane/base/data_folder.h"

#include <cstdlib>

namespace corvane {

std::filesystem::path dataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::filesystem::path(data) / "corvane";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "corvane";
}

CheckedFolder ownDataFolder(const std::filesystem::path& levels, bool create) {
    // Every level counts: another user who may write a level above a store could put a folder of their
    // choice in the store's place.
    CheckedFolder folder = CheckedFolder::open(dataFolder(), CheckedFolder::Kind::Own, create);
    for (const auto& level : levels) {
        if (!folder.trusted())
            break;
        folder = folder.ownFolder(level.string(), create);
    }
    return folder;
}

} // namespace corvane
