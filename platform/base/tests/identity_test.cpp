/*
 * Checks the user name, the computer name and the ids derived from a machine id. The name tests
 * call the Windows-style functions and look at the buffer, the size and the last error together.
 * The identity tests write small source files with chosen modification times, hand their paths to
 * machineIdentity, and compare the ids and the install time that come back. A separate kept path
 * shows when an id is made and stored.
 */
#include "corvane/base/identity.h"
#include "corvane/base/last_error.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TMPDIR has to be set in the environment before the tests run.
std::string tempFolder() {
    return std::getenv("TMPDIR");
}

void writeFile(const std::string& path, const std::string& text, time_t modified) {
    // The temporary stream closes at the end of this statement. The text is therefore on the file
    // before the time is set; a later write would move the modification time to now.
    std::ofstream(path) << text;
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(Names, UserNameReportsTheSizeItNeeds) {
    // A size of 0 with no buffer asks how much room is needed. The answer counts the NUL, so a
    // one-letter name needs 2.
    DWORD size = 0;
    EXPECT_FALSE(GetUserNameA(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(size, 1u);
    std::string name(size, '\0');
    DWORD given = size;
    ASSERT_TRUE(GetUserNameA(name.data(), &given));
    EXPECT_EQ(given, size); // with the NUL
    EXPECT_EQ(std::strlen(name.c_str()), size - 1);
}

// The name is the effective user's, also after the process has changed user (as only root may).
TEST(Names, UserNameFollowsTheEffectiveUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the effective user takes root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The id and name are copied because getpwnam returns storage that a later user lookup may
    // overwrite.
    const uid_t other = nobody->pw_uid;
    const std::string otherName = nobody->pw_name;
    const auto userName = [] {
        char name[256] = {};
        DWORD size = sizeof name;
        return GetUserNameA(name, &size) ? std::string(name) : std::string();
    };
    const std::string own = userName();
    ASSERT_EQ(seteuid(other), 0);
    const std::string asOther = userName();
    // seteuid leaves the real and saved ids alone, which is what lets the process return to 0. It
    // goes back before the comparisons, so the tests that follow run as root again.
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(asOther, otherName);
    EXPECT_EQ(userName(), own);
}

TEST(Names, ComputerNameIsShortAndUpperCase) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    // On success the size leaves out the NUL, unlike GetUserNameA. On failure, below, it includes
    // it: a name of four letters gives 4 here and 5 there.
    EXPECT_EQ(std::strlen(name), size);
    EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
    for (const char* c = name; *c; ++c) {
        EXPECT_FALSE(*c >= 'a' && *c <= 'z') << name;
        EXPECT_NE(*c, '.');
    }
    char tiny[1];
    DWORD tinySize = sizeof tiny;
    EXPECT_FALSE(GetComputerNameA(tiny, &tinySize));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(tinySize, size + 1);
}

TEST(MachineIdentity, AnApplicationHashOfTheMachineId) {
    const std::string first = tempFolder() + "/machine-id";
    const std::string second = tempFolder() + "/dbus-machine-id";
    const std::string kept = tempFolder() + "/config/kept-id";
    // Upper and lower case digits and a trailing newline are all accepted in a source.
    writeFile(first, "0123456789ABCDEF0123456789abcdef\n", 1000000000);
    writeFile(second, "fedcba9876543210fedcba9876543210\n", 2000000000);

    const auto identity = corvane::machineIdentity({first, second}, kept);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(std::regex_match(identity->productId, std::regex(R"(\d{5}-\d{3}-\d{7}-\d{5})")))
        << identity->productId;
    // The install time is the modification time of the source that supplied the id.
    EXPECT_EQ(identity->installed, 1000000000);
    EXPECT_EQ(corvane::machineIdentity({first}, kept)->productId, identity->productId); // the same every time
    // The station id has the same shape under its own key: neither the product id nor the machine id.
    EXPECT_TRUE(std::regex_match(identity->stationId, std::regex(R"(\d{5}-\d{3}-\d{7}-\d{5})")))
        << identity->stationId;
    EXPECT_NE(identity->stationId, identity->productId);
    EXPECT_EQ(corvane::machineIdentity({first}, kept)->stationId, identity->stationId);

    // A missing first source falls back to the second, which gives another id.
    const auto fallback = corvane::machineIdentity({tempFolder() + "/missing", second}, kept);
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback->productId, identity->productId);
    EXPECT_NE(fallback->stationId, identity->stationId);
    EXPECT_EQ(fallback->installed, 2000000000);
    EXPECT_FALSE(std::ifstream(kept).good()); // nothing was made
}

TEST(MachineIdentity, AnIdIsMadeOnceWhenTheMachineHasNone) {
    const std::string kept = tempFolder() + "/config/corvane/machine-id";
    const std::string malformed = tempFolder() + "/malformed";
    // Text that is no id is passed over like a missing file, which leaves only the kept path to
    // use.
    writeFile(malformed, "not an id\n", 5);
    const auto made = corvane::machineIdentity({malformed}, kept);
    ASSERT_TRUE(made);
    struct stat info {};
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(made->installed, int64_t(info.st_mtime));
    // With no sources at all, the same ids can only come from the kept file, so this proves the
    // made id was stored.
    const auto again = corvane::machineIdentity({}, kept);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->productId, made->productId);
    EXPECT_EQ(again->installed, made->installed);
}

TEST(MachineIdentity, TheSystemsOwnSource) {
    const auto identity = corvane::machineIdentity();
    ASSERT_TRUE(identity);
    EXPECT_TRUE(std::regex_match(identity->productId, std::regex(R"(\d{5}-\d{3}-\d{7}-\d{5})")));
    EXPECT_GT(identity->installed, 0);
}

} // namespace
