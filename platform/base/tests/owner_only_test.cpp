/*
 * Checks which folders and files are accepted, judged by owner, mode, links and the folders above
 * them. The main test is a table: each row plants something below a fresh base, makes one call,
 * then compares the verdict, the mode left behind and the line on stderr. A second table repeats
 * two of the calls as an ordinary user and as root. The last two tests cover a folder that is
 * swapped while open, and the modes of newly made folders and files. Rows that give things to
 * other users run only where the process may do that.
 */
#include "corvane/base/owner_only.h"
#include "corvane/testing/another_user.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using corvane::CheckedFolder;
using corvane::Trust;
using namespace corvane::testing;

namespace {

// The four ways in that the tables exercise. The two folder calls differ only in whether a missing
// folder may be made.
enum class Call { LookAtOwnFolder, MakeOwnFolder, OwnFile, TrustedFile };

// Reduces the four calls to one verdict so that a table row can name its call as data.
Trust call(Call what, const fs::path& path) {
    switch (what) {
    case Call::LookAtOwnFolder:
        return corvane::ownFolder(path, false);
    case Call::MakeOwnFolder:
        return corvane::ownFolder(path, true);
    case Call::OwnFile:
        // The parent folder is opened first, without making it. A refusal there has to come
        // through in the file's own verdict, which the rows with a writable holder rely on.
        return CheckedFolder::open(path.parent_path(), CheckedFolder::Kind::Own, false)
            .ownFile(path.filename().string())
            .trust;
    case Call::TrustedFile:
        return corvane::openTrustedFile(path).trust;
    }
    // Reached only by a value outside the enum, since each case above returns.
    return Trust::Missing;
}

// The explicit chmod is needed because the umask cuts the mode of a new folder. It also changes a
// folder that already exists, which is how rows loosen one on the way. Folders created above it
// keep their default mode.
void folder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The text "held" is what the swap test later reads back to tell the folder it opened from the
// other one.
void file(const fs::path& path, mode_t mode) {
    std::ofstream(path) << "held";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void another(const fs::path& path) {
    ASSERT_TRUE(giveToAnotherUser(path));
}

// lstat looks at a link itself, which shows 0777 on Linux, so rows that end in a link expect that
// and not the target's mode. The mask keeps the sticky bit: a sticky folder reads as 01777, not
// 0777.
int modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A fresh folder of this user's (0700) for each case: `number` within the test.
fs::path freshBase(const char* test, int number) {
    const fs::path base = fs::path(std::getenv("TMPDIR")) / test / std::to_string(number);
    folder(base, 0700);
    return base;
}

// One row of the main table: what to plant, which call to make and what must be seen afterwards.
struct Case {
    const char* what;
    Call call;
    // Puts what the case needs at `path` (base/above/holder/item, the three folders this user's, 0700).
    std::function<void(const fs::path& path)> plant;
    Trust expected;
    int modeAfter; // of `path` itself; -1 when there is none to look at
    // What the line on stderr says after "not using <base>/", for a refusal.
    const char* says;
    // Set on rows whose plant gives something away; they are passed over where the process may not
    // do that.
    bool needsAnotherUser;
};

TEST(OwnerOnly, OnlyWhatNoOtherUserCanHaveWrittenIsTrustedAndTheSuitesOwnIsTightenedWhenOnlyRead) {
    const auto nothing = [](const fs::path&) {};
    // For base/above/holder/item, this gives base/above/holder and the next one base/above.
    const auto holder = [](const fs::path& p) { return p.parent_path(); };
    const auto above = [](const fs::path& p) { return p.parent_path().parent_path(); };
    const Case cases[] = {
        {"a missing folder is made 0700", Call::MakeOwnFolder, nothing, Trust::Trusted, 0700, "", false},
        {"a missing folder is not made when looked at", Call::LookAtOwnFolder, nothing, Trust::Missing, -1,
         "", false},
        {"this user's 0755 folder is tightened", Call::LookAtOwnFolder, [](auto& p) { folder(p, 0755); },
         Trust::Trusted, 0700, "", false},
        {"this user's 0777 folder is refused, not tightened", Call::MakeOwnFolder,
         [](auto& p) { folder(p, 0777); }, Trust::Refused, 0777,
         "above/holder/item: is writable by group or others (mode 0777)", false},
        {"this user's sticky 1777 folder is no folder of the suite's", Call::LookAtOwnFolder,
         [](auto& p) { folder(p, 01777); }, Trust::Refused, 01777, "above/holder/item: is writable", false},
        {"another user's 0700 folder", Call::MakeOwnFolder,
         [](auto& p) {
             // The mode would pass, so only the owner can be the reason for the refusal.
             folder(p, 0700);
             another(p);
         },
         Trust::Refused, 0700, "above/holder/item: is owned by user 4242, neither this user nor root", true},
        {"a link where the folder goes", Call::MakeOwnFolder,
         [&](auto& p) {
             // The target would pass as a folder of this user's, so the refusal is for the link
             // itself. The relative name resolves next to the link, inside holder.
             folder(holder(p) / "elsewhere", 0700);
             fs::create_directory_symlink("elsewhere", p);
         },
         Trust::Refused, 0777, "above/holder/item: is a link", false},
        {"a file where the folder goes", Call::MakeOwnFolder, [](auto& p) { file(p, 0600); }, Trust::Refused,
         0600, "above/holder/item: is not a folder", false},
        {"a folder on the way that others can write", Call::MakeOwnFolder,
         [&](auto& p) { folder(above(p), 0777); }, Trust::Refused, -1,
         "above: is writable by group or others (mode 0777)", false},
        {"a folder on the way that others can write, its own folder already there", Call::LookAtOwnFolder,
         [&](auto& p) {
             folder(p, 0700);
             // Only the group gains the right to write here, and that is enough. The item below
             // keeps 0700 and is refused all the same.
             folder(above(p), 0770);
         },
         Trust::Refused, 0700, "above: is writable by group or others (mode 0770)", false},
        {"a sticky folder on the way such as /tmp", Call::MakeOwnFolder,
         [&](auto& p) { folder(above(p), 01777); }, Trust::Trusted, 0700, "", false},
        {"another user's folder on the way", Call::LookAtOwnFolder,
         [&](auto& p) {
             folder(p, 0700);
             another(holder(p));
         },
         Trust::Refused, 0700, "above/holder: is owned by user 4242", true},
        {"this user's link on the way", Call::MakeOwnFolder,
         [&](auto& p) {
             folder(above(p) / "real", 0700);
             // The holder is still empty at this point, which is why a plain remove works. The
             // link then takes its name, and the item is made in above/real and seen through the
             // link as 0700.
             fs::remove(holder(p));
             fs::create_directory_symlink("real", holder(p));
         },
         Trust::Trusted, 0700, "", false},
        {"another user's link on the way", Call::MakeOwnFolder,
         [&](auto& p) {
             folder(above(p) / "real", 0700);
             fs::remove(holder(p));
             fs::create_directory_symlink("real", holder(p));
             // The link changes hands, not the folder it leads to. Compared with the row before,
             // the owner of the link is the only difference, and the item is never made, hence -1.
             another(holder(p));
         },
         Trust::Refused, -1, "above/holder: is a link owned by user 4242", true},

        {"this user's 0644 file is tightened", Call::OwnFile, [](auto& p) { file(p, 0644); }, Trust::Trusted,
         0600, "", false},
        {"this user's 0666 file is refused, not tightened", Call::OwnFile, [](auto& p) { file(p, 0666); },
         Trust::Refused, 0666, "above/holder/item: is writable by group or others (mode 0666)", false},
        {"a missing file", Call::OwnFile, nothing, Trust::Missing, -1, "", false},
        {"another user's 0600 file", Call::OwnFile,
         [](auto& p) {
             file(p, 0600);
             another(p);
         },
         Trust::Refused, 0600, "above/holder/item: is owned by user 4242", true},
        {"a file of a folder others can write", Call::OwnFile,
         [&](auto& p) {
             // The file's own mode is fine, but whoever can write the folder can put another file
             // under the same name.
             folder(holder(p), 0777);
             file(p, 0600);
         },
         Trust::Refused, 0600, "above/holder: is writable", false},
        {"a link where the file goes", Call::OwnFile,
         [&](auto& p) {
             // The target would pass on its own. An own file may not be a link at all, while
             // openTrustedFile follows links and judges where they lead.
             file(holder(p) / "target", 0600);
             fs::create_symlink("target", p);
         },
         Trust::Refused, 0777, "above/holder/item: is a link", false},
        {"a pipe where the file goes is never waited on", Call::OwnFile,
         [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Trust::Refused, 0600,
         "above/holder/item: is not a regular file", false},

        {"a 0644 file that no one else can write", Call::TrustedFile, [](auto& p) { file(p, 0644); },
         Trust::Trusted, 0644, "", false},
        {"a 0666 file is refused, not changed", Call::TrustedFile, [](auto& p) { file(p, 0666); },
         Trust::Refused, 0666, "above/holder/item: is writable", false},
        {"a 0620 file is refused", Call::TrustedFile, [](auto& p) { file(p, 0620); }, Trust::Refused, 0620,
         "above/holder/item: is writable", false},
        {"another user's 0644 file", Call::TrustedFile,
         [](auto& p) {
             file(p, 0644);
             another(p);
         },
         Trust::Refused, 0644, "above/holder/item: is owned by user 4242", true},
        {"a file of a folder others can write", Call::TrustedFile,
         [&](auto& p) {
             folder(holder(p), 0777);
             file(p, 0644);
         },
         Trust::Refused, 0644, "above/holder: is writable", false},
        {"a file two folders below one others can write", Call::TrustedFile,
         [&](auto& p) {
             // Holder and file both pass, so this shows that the check goes further up than the
             // file's own folder.
             folder(above(p), 0777);
             file(p, 0644);
         },
         Trust::Refused, 0644, "above: is writable", false},
        {"a file of a sticky folder such as /tmp", Call::TrustedFile,
         [&](auto& p) {
             // In a sticky folder others cannot rename or remove what is not theirs, so the file
             // stays acceptable although anyone may add files beside it.
             folder(holder(p), 01777);
             file(p, 0644);
         },
         Trust::Trusted, 0644, "", false},
        {"this user's link to a trusted file", Call::TrustedFile,
         [&](auto& p) {
             folder(holder(p) / "bundle", 0755);
             // The target keeps 0644, as a trusted file is not tightened. The 0777 expected
             // afterwards belongs to the link.
             file(holder(p) / "bundle" / "roots.pem", 0644);
             fs::create_symlink("bundle/roots.pem", p);
         },
         Trust::Trusted, 0777, "", false},
        {"this user's link through a parent folder", Call::TrustedFile,
         [&](auto& p) {
             folder(above(p) / "bundle", 0755);
             file(above(p) / "bundle" / "roots.pem", 0644);
             // The two dots are taken from holder, where the link lies, so the target is
             // above/bundle/roots.pem.
             fs::create_symlink("../bundle/roots.pem", p);
         },
         Trust::Trusted, 0777, "", false},
        {"a link to a file others can write", Call::TrustedFile,
         [&](auto& p) {
             file(holder(p) / "roots.pem", 0666);
             // An absolute link this time. The message must name the file it leads to, not the
             // link, since the file is what others can write.
             fs::create_symlink(holder(p) / "roots.pem", p);
         },
         Trust::Refused, 0777, "above/holder/roots.pem: is writable", false},
        {"a link to a file in a folder others can write", Call::TrustedFile,
         [&](auto& p) {
             // Neither link nor file is at fault: the folder reached through the link is checked
             // as well.
             folder(holder(p) / "open", 0777);
             file(holder(p) / "open" / "roots.pem", 0644);
             fs::create_symlink("open/roots.pem", p);
         },
         Trust::Refused, 0777, "above/holder/open: is writable", false},
        {"another user's link to a trusted file", Call::TrustedFile,
         [&](auto& p) {
             file(holder(p) / "roots.pem", 0644);
             fs::create_symlink("roots.pem", p);
             // The target passes, so the owner of the link alone decides.
             another(p);
         },
         Trust::Refused, 0777, "above/holder/item: is a link owned by user 4242", true},
        {"a link to itself", Call::TrustedFile, [](auto& p) { fs::create_symlink("item", p); },
         Trust::Refused, 0777, "above/holder/item: leads through too many links", false},
        {"a missing file", Call::TrustedFile, nothing, Trust::Missing, -1, "", false},
    };
    // Counts only the rows that run, and gives each its own base so that modes loosened by one row
    // cannot affect the next.
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Giving a file away takes root, as the tests have in CI; elsewhere those rows cannot be set up.
        if (row.needsAnotherUser && !mayRunAsOtherUsers())
            continue;
        const fs::path base = freshBase("owner-only", number++);
        const fs::path path = base / "above" / "holder" / "item";
        // This sets holder to 0700 and the next line does the same for above. A row therefore
        // starts from folders that pass, and its plant supplies the only flaw.
        folder(path.parent_path(), 0700);
        ::chmod(path.parent_path().parent_path().c_str(), 0700);
        row.plant(path);
        ::testing::internal::CaptureStderr();
        // The call stands alone between the start and end of the capture, so what is captured is
        // what the call said.
        EXPECT_EQ(call(row.call, path), row.expected);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Shows both sides of the rule: a 0755 folder has become 0700, while a refused 0777 one is
        // still 0777.
        EXPECT_EQ(modeOf(path), row.modeAfter);
        // A refusal says in one line what it refuses and why; nothing else is said.
        if (row.expected == Trust::Refused)
            EXPECT_NE(said.find("corvane: not using " + (base / row.says).string()), std::string::npos)
                << said;
        else
            EXPECT_EQ(said, "");
    }
}

// Run as a user other than root, the rule tells that user and root apart from everyone else, and a file of
// that user's is another user's to root.
TEST(OwnerOnly, ThisUserAndRootAreTrustedAndNoOneElse) {
    if (!mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    // A second Case, local to this test, with owners in place of a plant and one verdict for each
    // side.
    struct Case {
        const char* what;
        // User ids, where 0 is root. The messages below show kThisUser as 4243 and kAnotherUser as
        // 4242.
        unsigned folderOwner, fileOwner;
        Trust forThisUser, forRoot;
        // What each hears after "not using <base>" when refused.
        const char* thisUserHears;
        const char* rootHears;
    };
    const Case cases[] = {
        {"this user's folder and file", kThisUser, kThisUser, Trust::Trusted, Trust::Refused, "",
         "/folder: is owned by user 4243, neither this user nor root"},
        {"root's folder and file", 0, 0, Trust::Trusted, Trust::Trusted, "", ""},
        {"root's file in this user's folder", kThisUser, 0, Trust::Trusted, Trust::Refused, "",
         "/folder: is owned by user 4243"},
        {"another user's file in this user's folder", kThisUser, kAnotherUser, Trust::Refused, Trust::Refused,
         "/folder/file: is owned by user 4242, neither this user nor root", "/folder: is owned by user 4243"},
        {"this user's file in another user's folder", kAnotherUser, kThisUser, Trust::Refused, Trust::Refused,
         "/folder: is owned by user 4242", "/folder: is owned by user 4242"},
    };
    const fs::path shared = sharedFolder();
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const fs::path base = shared / "owner-only-users" / std::to_string(number++);
        const fs::path path = base / "folder" / "file";
        // Nobody but the owner can write with 0755 and 0644, yet others can read, so in this table
        // the owner alone decides.
        folder(path.parent_path(), 0755);
        file(path, 0644);
        ASSERT_TRUE(giveTo(path, row.fileOwner));
        ASSERT_TRUE(giveTo(path.parent_path(), row.folderOwner));
        const auto heard = [&](const std::string& said, const char* what) {
            return said.find("corvane: not using " + base.string() + what) != std::string::npos;
        };
        // A reason is said once per process: the first call says it.
        for (const Call what : {Call::TrustedFile, Call::OwnFile}) {
            const bool first = what == Call::TrustedFile;
            // The verdict travels back from the other user's side as a number, which is why it is
            // cast here and compared as one below.
            const SideResult side = runAs(kThisUser, [&] { return int(call(what, path)); });
            EXPECT_EQ(side.code, int(row.forThisUser));
            // Only the first call is checked for its message, as the second may stay silent about
            // a reason already given.
            if (first && row.forThisUser == Trust::Refused)
                EXPECT_TRUE(heard(side.said, row.thisUserHears)) << side.said;
            ::testing::internal::CaptureStderr();
            // The same call made by the test process itself, which is root. A file of kThisUser's
            // is refused here though that user may use it.
            EXPECT_EQ(call(what, path), row.forRoot);
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (first && row.forRoot == Trust::Refused)
                EXPECT_TRUE(heard(said, row.rootHears)) << said;
        }
    }
}

// What is opened is what is used: a folder swapped after it was opened is never read through.
TEST(OwnerOnly, AFolderSwappedAfterItWasOpenedIsNotTheOneUsed) {
    const fs::path base = freshBase("swapped", 0);
    folder(base / "ours", 0700);
    folder(base / "theirs", 0700);
    file(base / "ours" / "settings", 0600);
    std::ofstream(base / "theirs" / "settings") << "planted";
    const CheckedFolder opened = CheckedFolder::open(base / "ours", CheckedFolder::Kind::Own, false);
    ASSERT_TRUE(opened.trusted());
    // The two names trade places, so the path "ours" now leads to the folder holding "planted",
    // while the open folder is reached as "theirs".
    ASSERT_TRUE(exchange(base / "ours", base / "theirs"));
    // Reading by path would give "planted"; "held" shows that the file was found through the
    // opened folder.
    EXPECT_EQ(corvane::readWhole(opened.ownFile("settings"), 100), "held");
    // Writing follows the same rule: the new file lands in the folder that was opened, under its
    // new name.
    EXPECT_TRUE(opened.replaceFile("written", "kept"));
    EXPECT_TRUE(fs::exists(base / "theirs" / "written"));
    EXPECT_FALSE(fs::exists(base / "ours" / "written"));
}

// The suite's own folders and files are made owner-only from the start, whatever the umask.
TEST(OwnerOnly, WhatTheSuiteMakesIsOwnerOnlyFromTheStart) {
    const fs::path base = freshBase("made", 0);
    // With a umask of 0 nothing is taken off the modes the code asks for. A file requested as 0666
    // would stay 0666 and fail below.
    const mode_t umask = ::umask(0);
    // Neither "new" nor "own" exists yet, so the folder on the way has to be made 0700 too.
    const CheckedFolder made = CheckedFolder::open(base / "new" / "own", CheckedFolder::Kind::Own, true);
    ASSERT_TRUE(made.trusted());
    EXPECT_TRUE(made.replaceFile("replaced", "bytes"));
    EXPECT_TRUE(made.createFile("created", "bytes"));
    // A name already taken is refused and its content kept, which the later read of "bytes"
    // confirms.
    EXPECT_FALSE(made.createFile("created", "again"));
    ::umask(umask);
    EXPECT_EQ(modeOf(base / "new"), 0700);
    EXPECT_EQ(modeOf(base / "new" / "own"), 0700);
    EXPECT_EQ(modeOf(base / "new" / "own" / "replaced"), 0600);
    EXPECT_EQ(modeOf(base / "new" / "own" / "created"), 0600);
    EXPECT_EQ(corvane::readWhole(made.ownFile("created"), 100), "bytes");
    // Just the two files are listed, so replacing one leaves no temporary file behind.
    EXPECT_EQ(made.names().size(), 2u);
}

} // namespace
