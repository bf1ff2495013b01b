#include "corvane/base/owner_only.h"
#include "corvane/testing/another_user.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using corvane::Trust;
using corvane::testing::giveToAnotherUser;

namespace {

enum class Call { LookAtOwnFolder, MakeOwnFolder, OwnFile, TrustedFile };

Trust call(Call what, const fs::path& path) {
    switch (what) {
    case Call::LookAtOwnFolder:
        return corvane::ownFolder(path, false);
    case Call::MakeOwnFolder:
        return corvane::ownFolder(path, true);
    case Call::OwnFile:
        return corvane::ownFile(path);
    case Call::TrustedFile:
        return corvane::trustedFile(path);
    }
    return Trust::Missing;
}

void folder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void file(const fs::path& path, mode_t mode) {
    std::ofstream(path) << "held";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void another(const fs::path& path) {
    ASSERT_TRUE(giveToAnotherUser(path));
}

struct Case {
    const char* what;
    Call call;
    // Puts what the case needs at `path`, in a fresh folder of this user's (0700).
    std::function<void(const fs::path& path)> plant;
    Trust expected;
    int modeAfter; // of `path` itself; -1 when there is none to look at
    bool needsAnotherUser;
};

int modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(OwnerOnly, OnlyWhatNoOtherUserCanHaveWrittenIsTrustedAndTheSuitesOwnIsTightened) {
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"a missing folder is made 0700", Call::MakeOwnFolder, nothing, Trust::Trusted, 0700, false},
        {"a missing folder is not made when looked at", Call::LookAtOwnFolder, nothing, Trust::Missing, -1,
         false},
        {"this user's 0755 folder is tightened", Call::LookAtOwnFolder, [](auto& p) { folder(p, 0755); },
         Trust::Trusted, 0700, false},
        {"this user's 0777 folder is tightened", Call::MakeOwnFolder, [](auto& p) { folder(p, 0777); },
         Trust::Trusted, 0700, false},
        {"another user's 0700 folder", Call::MakeOwnFolder,
         [](auto& p) {
             folder(p, 0700);
             another(p);
         },
         Trust::Refused, 0700, true},
        {"another user's 0777 folder is left as it is", Call::LookAtOwnFolder,
         [](auto& p) {
             folder(p, 0777);
             another(p);
         },
         Trust::Refused, 0777, true},
        {"a link where the folder goes", Call::MakeOwnFolder,
         [](auto& p) {
             folder(p.parent_path() / "elsewhere", 0700);
             fs::create_directory_symlink("elsewhere", p);
         },
         Trust::Refused, 0777, false},
        {"a file where the folder goes", Call::MakeOwnFolder, [](auto& p) { file(p, 0600); }, Trust::Refused,
         0600, false},

        {"this user's 0644 file is tightened", Call::OwnFile, [](auto& p) { file(p, 0644); }, Trust::Trusted,
         0600, false},
        {"a missing file", Call::OwnFile, nothing, Trust::Missing, -1, false},
        {"another user's 0600 file", Call::OwnFile,
         [](auto& p) {
             file(p, 0600);
             another(p);
         },
         Trust::Refused, 0600, true},
        {"a file of a folder others can write", Call::OwnFile,
         [](auto& p) {
             folder(p.parent_path(), 0777);
             file(p, 0600);
         },
         Trust::Refused, 0600, false},
        {"a link where the file goes", Call::OwnFile,
         [](auto& p) {
             file(p.parent_path() / "target", 0600);
             fs::create_symlink("target", p);
         },
         Trust::Refused, 0777, false},

        {"a 0644 file that no one else can write", Call::TrustedFile, [](auto& p) { file(p, 0644); },
         Trust::Trusted, 0644, false},
        {"a 0666 file is refused, not changed", Call::TrustedFile, [](auto& p) { file(p, 0666); },
         Trust::Refused, 0666, false},
        {"a 0620 file is refused", Call::TrustedFile, [](auto& p) { file(p, 0620); }, Trust::Refused, 0620,
         false},
        {"another user's 0644 file", Call::TrustedFile,
         [](auto& p) {
             file(p, 0644);
             another(p);
         },
         Trust::Refused, 0644, true},
        {"a file of a folder others can write", Call::TrustedFile,
         [](auto& p) {
             folder(p.parent_path(), 0777);
             file(p, 0644);
         },
         Trust::Refused, 0644, false},
        {"a file of a sticky folder such as /tmp", Call::TrustedFile,
         [](auto& p) {
             folder(p.parent_path(), 01777);
             file(p, 0644);
         },
         Trust::Trusted, 0644, false},
        {"this user's link to a trusted file", Call::TrustedFile,
         [](auto& p) {
             folder(p.parent_path() / "bundle", 0755);
             file(p.parent_path() / "bundle" / "roots.pem", 0644);
             fs::create_symlink("bundle/roots.pem", p);
         },
         Trust::Trusted, 0777, false},
        {"a link to a file others can write", Call::TrustedFile,
         [](auto& p) {
             file(p.parent_path() / "roots.pem", 0666);
             fs::create_symlink(p.parent_path() / "roots.pem", p);
         },
         Trust::Refused, 0777, false},
        {"a link to a file in a folder others can write", Call::TrustedFile,
         [](auto& p) {
             folder(p.parent_path() / "open", 0777);
             file(p.parent_path() / "open" / "roots.pem", 0644);
             fs::create_symlink("open/roots.pem", p);
         },
         Trust::Refused, 0777, false},
        {"another user's link to a trusted file", Call::TrustedFile,
         [](auto& p) {
             file(p.parent_path() / "roots.pem", 0644);
             fs::create_symlink("roots.pem", p);
             another(p);
         },
         Trust::Refused, 0777, true},
        {"a missing file", Call::TrustedFile, nothing, Trust::Missing, -1, false},
    };
    const bool maySetOwners = ::geteuid() == 0;
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Giving a file away takes root, as the tests have in CI; elsewhere those rows cannot be set up.
        if (row.needsAnotherUser && !maySetOwners)
            continue;
        const fs::path base = fs::path(std::getenv("TMPDIR")) / "owner-only" / std::to_string(number++);
        folder(base, 0700);
        const fs::path path = base / "holder" / "item";
        folder(path.parent_path(), 0700);
        row.plant(path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(call(row.call, path), row.expected);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(modeOf(path), row.modeAfter);
        // A refusal says what it refuses; nothing else is said.
        if (row.expected == Trust::Refused)
            EXPECT_NE(said.find("not using " + base.string()), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
    }
}

} // namespace
