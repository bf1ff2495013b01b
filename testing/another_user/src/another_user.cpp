#include "corvane/testing/another_user.h"

#include <unistd.h>

namespace corvane::testing {

bool giveToAnotherUser(const std::filesystem::path& path) {
    return ::lchown(path.c_str(), kAnotherUser, kAnotherUser) == 0;
}

} // namespace corvane::testing
