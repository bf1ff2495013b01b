// Files and folders of another user, as one who shares the machine would plant them.
#pragma once

#include <filesystem>

namespace corvane::testing {

// A user id that is neither this process's nor root's.
inline constexpr unsigned kAnotherUser = 4242;

// Hands `path` itself (a link stays a link) to kAnotherUser; false when this process may not, as only
// root may give a file away.
bool giveToAnotherUser(const std::filesystem::path& path);

} // namespace corvane::testing
