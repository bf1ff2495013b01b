// Where key containers live. A container that outlives the process is a file readable by its owner alone
// in $XDG_DATA_HOME/corvane/keys/ (~/.local/share when unset); a temporary one, made and deleted within
// one object's life, lives only in this process's memory. A container file or folder that another user
// could have written holds no container (corvane/base/owner_only.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::crypto {

// A new container name, unique in this process and on this machine, that begins with `stem`. Containers
// of such a name are kept in memory only.
std::string temporaryContainerName(std::string_view stem);

// The folder of the lasting containers.
std::filesystem::path keyFolder();

} // namespace corvane::crypto
