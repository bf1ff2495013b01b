/*
 * Runs the Windows registry calls on an SQLite database whose path CORVANE_REGISTRY gives, and
 * checks result codes, names, order, stored bytes and the change stamp. A second group of tests
 * changes owners, modes and links around that database and expects its values to read as absent
 * when another user could have written them. Permissions are judged when the database is opened,
 * so these tests close the store through reopenAt, plantValue or plantedValue to force a new
 * opening. The environment is shared by the tests in a process, so a test that points
 * CORVANE_REGISTRY elsewhere sets it back before it ends.
 */
#include "corvane/base/registry.h"
#include "corvane/testing/another_user.h"
#include "registry_store.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The size counts the closing NUL, as REG_SZ data does on Windows: "Base" is stored as 5 bytes.
LONG setString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1));
}

LONG setDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Gives "<missing>" on any failure, also for a value longer than the buffer. The zeroed buffer
// ends a shorter text even if it was stored without its NUL.
std::string queryString(HKEY key, const char* name) {
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return "<missing>";
    return buffer;
}

// Collects names by index until the first error, normally ERROR_NO_MORE_ITEMS. The size is set
// again in each turn because the call replaces it with the length of the name, without the NUL.
std::vector<std::string> subkeys(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name, size);
    }
}

std::vector<std::string> valueNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name, size);
    }
}

// Each step runs in order against one fresh registry and must give its code.
struct Step {
    const char* what;
    // A callable and not a ready code: the calls must happen one after the other, and steps that
    // look at a variable such as size must see what the step before left there.
    std::function<LONG()> run;
    LONG expected;
};

// The steps build on one another, so adding, dropping or moving one can change the codes of those
// after it. The first step also needs a registry in which the key does not exist yet.
TEST(Registry, EveryOperationGivesTheWindowsResultCode) {
    // app may write, while reader has the same key open with KEY_READ only, so that refusals can
    // be told from missing keys. stale stays open while its key is deleted. child and again take
    // the result of calls that must fail.
    HKEY app = nullptr, reader = nullptr, child = nullptr, stale = nullptr, again = nullptr;
    DWORD disposition = 0;
    DWORD type = 0, size = 0;
    BYTE small[2];
    const Step steps[] = {
        {"open a missing key",
         [&] { return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel", 0, KEY_READ, &app); },
         ERROR_FILE_NOT_FOUND},
        {"create two levels at once",
         [&] {
             return RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane", 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &app, &disposition);
         },
         ERROR_SUCCESS},
        {"disposition says new", [&] { return LONG(disposition); }, REG_CREATED_NEW_KEY},
        {"create again opens it",
         [&] {
             // Another spelling of the same path must open the existing key and not make a second
             // one.
             return RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\ostrel\\CORVANE", 0, nullptr, 0, KEY_READ,
                                    nullptr, &reader, &disposition);
         },
         ERROR_SUCCESS},
        {"disposition says existing", [&] { return LONG(disposition); }, REG_OPENED_EXISTING_KEY},
        {"leading backslash",
         [&] { return RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &child); },
         ERROR_BAD_PATHNAME},
        {"empty level", [&] { return RegCreateKeyA(HKEY_CURRENT_USER, "Software\\\\X", &child); },
         ERROR_BAD_PATHNAME},
        {"unknown handle",
         [&] { return RegOpenKeyExA(reinterpret_cast<HKEY>(0x7777), "A", 0, KEY_READ, &child); },
         ERROR_INVALID_HANDLE},
        {"set a string", [&] { return setString(app, "Provider Name", "Base"); }, ERROR_SUCCESS},
        {"set a dword", [&] { return setDword(app, "Provider Type", 1); }, ERROR_SUCCESS},
        {"set through a read-only handle", [&] { return setDword(reader, "X", 1); }, ERROR_ACCESS_DENIED},
        {"create below a read-only handle",
         [&] {
             return RegCreateKeyExA(reader, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
         },
         ERROR_ACCESS_DENIED},
        {"query size only",
         [&] { return RegQueryValueExA(reader, "provider name", nullptr, &type, nullptr, &size); },
         ERROR_SUCCESS},
        {"size counts the NUL", [&] { return LONG(size); }, 5},
        {"type is kept", [&] { return LONG(type); }, REG_SZ},
        {"buffer too small",
         [&] {
             // Two bytes cannot hold "Base" and its NUL. The call puts the 5 bytes needed into
             // size, which the next step reads.
             size = sizeof small;
             return RegQueryValueExA(reader, "Provider Name", nullptr, nullptr, small, &size);
         },
         ERROR_MORE_DATA},
        {"size needed is given", [&] { return LONG(size); }, 5},
        {"data without a size",
         [&] { return RegQueryValueExA(reader, "Provider Name", nullptr, nullptr, small, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"missing value", [&] { return RegQueryValueExA(reader, "Nope", nullptr, nullptr, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"unset default value",
         [&] { return RegQueryValueExA(reader, nullptr, nullptr, nullptr, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"delete a missing value", [&] { return RegDeleteValueA(app, "Nope"); }, ERROR_FILE_NOT_FOUND},
        {"delete a value", [&] { return RegDeleteValueA(app, "PROVIDER TYPE"); }, ERROR_SUCCESS},
        {"deleted value is gone",
         [&] { return RegQueryValueExA(app, "Provider Type", nullptr, nullptr, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"set a default value below", [&] { return RegSetValueA(app, "Options\\Font", REG_SZ, "Arial", 0); },
         ERROR_SUCCESS},
        {"set default value of another type", [&] { return RegSetValueA(app, "Options", REG_DWORD, "1", 0); },
         ERROR_INVALID_PARAMETER},
        {"key with subkeys is not deleted", [&] { return RegDeleteKeyA(app, "Options"); },
         ERROR_ACCESS_DENIED},
        {"delete a leaf key", [&] { return RegDeleteKeyA(app, "Options\\Font"); }, ERROR_SUCCESS},
        {"delete it again", [&] { return RegDeleteKeyA(app, "Options\\Font"); }, ERROR_FILE_NOT_FOUND},
        {"a hive is never deleted", [&] { return RegDeleteKeyA(HKEY_CURRENT_USER, ""); },
         ERROR_ACCESS_DENIED},
        {"open a key to delete", [&] { return RegOpenKeyExA(app, "Options", 0, KEY_ALL_ACCESS, &stale); },
         ERROR_SUCCESS},
        {"delete a tree",
         [&] { return RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Options"); },
         ERROR_SUCCESS},
        {"a handle of a deleted key", [&] { return setDword(stale, "X", 1); }, ERROR_KEY_DELETED},
        {"nor can it make subkeys", [&] { return RegCreateKeyA(stale, "Y", &again); }, ERROR_KEY_DELETED},
        {"delete a missing tree", [&] { return RegDeleteTreeA(app, "Options"); }, ERROR_FILE_NOT_FOUND},
        {"enumerate past the end",
         [&] {
             // Options and Font have been deleted by now, so the key has no subkeys and index 0 is
             // already past the end.
             char name[16];
             DWORD length = sizeof name;
             return RegEnumKeyExA(app, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         },
         ERROR_NO_MORE_ITEMS},
        {"enumerate into a short buffer",
         [&] {
             // The value left at index 0 is "Provider Name", which needs 13 + 1 = 14 bytes and
             // does not fit into 4.
             char name[4];
             DWORD length = sizeof name;
             return RegEnumValueA(app, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         },
         ERROR_MORE_DATA},
        {"close a key", [&] { return RegCloseKey(stale); }, ERROR_SUCCESS},
        {"close it twice", [&] { return RegCloseKey(stale); }, ERROR_INVALID_HANDLE},
        {"closing a hive is harmless", [&] { return RegCloseKey(HKEY_LOCAL_MACHINE); }, ERROR_SUCCESS},
        {"close the others", [&] { return RegCloseKey(app) | RegCloseKey(reader); }, ERROR_SUCCESS},
    };
    // A failed step does not stop the loop, but those that depend on it may then fail too. The
    // last step joins two codes with |, which gives ERROR_SUCCESS, 0, only when both handles
    // closed.
    for (const auto& step : steps)
        EXPECT_EQ(step.run(), step.expected) << step.what;
}

TEST(Registry, NamesIgnoreCaseButKeepTheirSpelling) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{ABC}\\InprocServer32", &key), ERROR_SUCCESS);
    ASSERT_EQ(setString(key, "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    // The second spelling finds the first value and replaces its data. One name is left, spelled
    // as it was first written.
    ASSERT_EQ(setString(key, "THREADINGMODEL", "Both"), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), std::vector<std::string>{"ThreadingModel"});
    EXPECT_EQ(queryString(key, "threadingmodel"), "Both");
    // Upper and lower case of the code page's own letters are one name too.
    ASSERT_EQ(setString(key, "\xE9t\xE9", "summer"), ERROR_SUCCESS);
    // The bytes 0xE9 and 0xC9 are the small and the capital form of one letter in Windows-1252.
    // Folding the case of ASCII letters alone would miss this value.
    EXPECT_EQ(queryString(key, "\xC9T\xC9"), "summer");
    RegCloseKey(key);

    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid", 0, KEY_READ, &clsid), ERROR_SUCCESS);
    // CLSID was made only as a level on the way to InprocServer32, yet it is a full key, and its
    // subkey keeps its capitals.
    EXPECT_EQ(subkeys(clsid), std::vector<std::string>{"{ABC}"});
    RegCloseKey(clsid);
    // The same path in another hive is another key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "CLSID", 0, KEY_READ, &clsid), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, EnumerationOrderIsStable) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Order", &key), ERROR_SUCCESS);
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyA(key, name, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    for (const char* name : {"zeta", "eta", "theta"})
        ASSERT_EQ(setDword(key, name, 7), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "eta", 8), ERROR_SUCCESS); // overwriting keeps the place

    // Subkeys come sorted without regard to case, although beta was created first, while values
    // keep the order in which they were first set.
    EXPECT_EQ(subkeys(key), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"zeta", "eta", "theta"}));

    DWORD type = 0, value = 0, size = sizeof value;
    char name[16];
    DWORD nameSize = sizeof name;
    // Index 1 is the second value set. The name size goes in as 16 and comes back as 3, without
    // the NUL; the data is 8 because the later write replaced the 7.
    ASSERT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(name), "eta");
    EXPECT_EQ(nameSize, 3u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 8u);
    RegCloseKey(key);
}

TEST(Registry, BinaryAndEmptyValuesKeepTheirBytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Bytes", &key), ERROR_SUCCESS);
    // Zero bytes at the start, inside and at the end: a store that handled the data as text would
    // cut it at once.
    const BYTE policy[] = {0x00, 0xFF, 0x00, 0x10, 0x00};
    ASSERT_EQ(RegSetValueExA(key, "Sign Policy", 0, REG_BINARY, policy, sizeof policy), ERROR_SUCCESS);
    // Null data is accepted with a size of 0 and makes a value that exists but holds no bytes.
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    BYTE read[8] = {};
    DWORD size = sizeof read, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Sign Policy", nullptr, &type, read, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // A wrong size must end the test here, since the comparison below reads that many bytes from
    // both arrays.
    ASSERT_EQ(size, sizeof policy);
    EXPECT_EQ(std::memcmp(read, policy, size), 0);
    // The call before left 5 in size, so the full room has to be given again.
    size = sizeof read;
    ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, read, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    RegCloseKey(key);
}

TEST(Registry, DefaultStringsThroughTheShortCalls) {
    // The length 99 has no effect for a string: the text is stored up to its own NUL, and reads
    // back as 6 + 1 = 7 bytes.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Corvane.Document\\CLSID", REG_SZ, "{1234}", 99),
              ERROR_SUCCESS);
    char text[16] = {};
    LONG size = sizeof text;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Corvane.Document\\CLSID", text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(text), "{1234}");
    EXPECT_EQ(size, 7);
    // A key without a default value reads as the empty text.
    size = sizeof text;
    // This key exists only because the call above needed it as a level. Its unset default reads as
    // empty text of size 1, where RegQueryValueExA reports ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Corvane.Document", text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(text), "");
    EXPECT_EQ(size, 1);
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Missing", text, &size), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, TheDatabaseIsTheUsersAlone) {
    HKEY key = nullptr;
    // Creating a key makes sure that the database file exists before its mode is looked at.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Private", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat info {};
    ASSERT_EQ(stat(std::getenv("CORVANE_REGISTRY"), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Closes the registry and opens the database at `path` from now on.
void reopenAt(const std::string& path) {
    // The path changes before the store is closed, so the next registry call opens the database at
    // the new place.
    setenv("CORVANE_REGISTRY", path.c_str(), 1);
    corvane::registry::Store::instance().close();
}

// Follows links and gives -1 when there is nothing to look at. The mask drops the sticky bit, so a
// folder of mode 01777 reads as 0777.
int modeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Writes "Value" of HKEY_CURRENT_USER\Planted into the database at `database`, then closes it.
void plantValue(const fs::path& database, const std::string& text) {
    // Planting must come before the permissions are loosened, because the registry would refuse to
    // open the database afterwards. An ASSERT that fails in here leaves this helper, not the test
    // that called it.
    reopenAt(database);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Planted", &key), ERROR_SUCCESS);
    ASSERT_EQ(setString(key, "Value", text), ERROR_SUCCESS);
    RegCloseKey(key);
    corvane::registry::Store::instance().close();
}

// "Value" of HKEY_CURRENT_USER\Planted as the registry at CORVANE_REGISTRY reads it now, or "<missing>".
std::string plantedValue() {
    // Closing first makes the next call open the database again and so repeat the checks; a store
    // left open would answer without them.
    corvane::registry::Store::instance().close();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Planted", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    const std::string value = queryString(key, "Value");
    RegCloseKey(key);
    return value;
}

TEST(Registry, SettingsAnotherUserCouldHaveWrittenReadAsAbsentAndOnlyTheUsersOwnAreTightened) {
    struct Case {
        const char* what;
        bool inConfigFolder; // else in a folder of the user's choosing, which is never changed
        std::function<bool(const fs::path& database)> loosen;
        // Whether the planted value may still be read; if not, the registry has to behave as if it
        // held nothing.
        bool read;
        // Permission bits afterwards of the folder holding the database and of the database. They
        // show what was tightened and what was left alone.
        int folderMode, fileMode;
        const char* says; // after "not using " when refused
    };
    const auto chmodding = [](bool folder, mode_t mode) {
        return [=](const fs::path& database) {
            return chmod((folder ? database.parent_path() : database).c_str(), mode) == 0;
        };
    };
    // Makes a step that puts a one-byte file beside the database under the name SQLite uses for
    // such a journal. Giving it away is tried only when `another` is set, so the row with the
    // user's own journal needs no root.
    const auto journalOf = [](const char* journal, bool another) {
        return [=](const fs::path& database) {
            const fs::path planted = database.string() + journal;
            std::ofstream(planted).put('\0');
            return chmod(planted.c_str(), 0600) == 0 &&
                   (!another || corvane::testing::giveToAnotherUser(planted));
        };
    };
    // Access that lets others read but not write is tightened and the database used. Write access
    // for others, another owner or a link makes it refused, with modes left as they were found. In
    // a folder of the user's choosing just the database file is tightened: its folder stays 0755.
    const Case cases[] = {
        {"the configuration folder, found 0777, is refused, not tightened", true, chmodding(true, 0777),
         false, 0777, 0600, "corvane: is writable by group or others (mode 0777)"},
        {"the configuration folder, found 0755, is tightened", true, chmodding(true, 0755), true, 0700, 0600,
         ""},
        {"the user's database, found 0666, is refused, not tightened", false, chmodding(false, 0666), false,
         0755, 0666, "registry.db: is writable by group or others (mode 0666)"},
        {"the user's database, found 0644, is tightened", false, chmodding(false, 0644), true, 0755, 0600,
         ""},
        {"a database in a folder others can write", false, chmodding(true, 0777), false, 0777, 0600,
         "is writable by group or others (mode 0777)"},
        {"a database below a folder others can write", false,
         [](const fs::path& database) {
             // Two levels up: the folder right above the database keeps 0755, so the check has to
             // look further up the path.
             return chmod(database.parent_path().parent_path().c_str(), 0777) == 0;
         },
         false, 0755, 0600, "is writable by group or others (mode 0777)"},
        {"a database in a sticky folder others can write", false, chmodding(true, 01777), false, 0777, 0600,
         "they could put the database's journal files beside it"},
        {"another user's database", false, corvane::testing::giveToAnotherUser, false, 0755, 0600,
         "registry.db: is owned by user 4242"},
        {"another user's journal beside the database", false, journalOf("-wal", true), false, 0755, 0600,
         "registry.db-wal: is owned by user 4242"},
        {"another user's shared memory beside the database", false, journalOf("-shm", true), false, 0755,
         0600, "registry.db-shm: is owned by user 4242"},
        {"a journal of the user's own", false, journalOf("-journal", false), true, 0755, 0600, ""},
        {"a link the user made for the configuration folder", true,
         [](const fs::path& database) {
             const fs::path folder = database.parent_path();
             fs::rename(folder, folder.string() + "-real");
             // The target is relative and is resolved from the folder holding the link, where the
             // renamed folder now lies.
             fs::create_directory_symlink(folder.filename().string() + "-real", folder);
             return true;
         },
         false, 0700, 0600, "corvane: is a link"},
    };
    // Copied into a string, because setenv in reopenAt may invalidate the pointer getenv gave.
    const std::string configured = std::getenv("CORVANE_REGISTRY");
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Rows outside the configuration folder get a numbered folder each, so modes and journals
        // do not carry over. The others share one path, which has to be put right again for each
        // row.
        const fs::path database = row.inConfigFolder
                                      ? fs::path(configured)
                                      : fs::path(std::getenv("TMPDIR")) / "registries" /
                                            std::to_string(number++) / "folder" / "registry.db";
        fs::create_directories(database.parent_path());
        // Sets the mode whatever the umask is, and takes back the 0777 an earlier row left on the
        // configuration folder, with which nothing could be planted.
        chmod(database.parent_path().c_str(), 0755);
        plantValue(database, "planted");
        // Giving a file away takes root, as the tests have in CI.
        if (!row.loosen(database))
            continue;

        ::testing::internal::CaptureStderr();
        const std::string value = plantedValue();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, row.read ? "planted" : "<missing>");
        // A refusal names the database, a journal beside it or one of the two folders above. These
        // paths all begin with the upper folder, so one search covers them.
        if (row.read)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find("not using " + database.parent_path().parent_path().string()),
                      std::string::npos)
                << said;
        // For rows with an empty text this holds for any output, since an empty string is found at
        // position 0.
        EXPECT_NE(said.find(row.says), std::string::npos) << said;
        EXPECT_EQ(modeOf(database.parent_path()), row.folderMode);
        EXPECT_EQ(modeOf(database), row.fileMode);
        // Puts the real folder back in place of the link, as later tests use this path and a
        // linked folder is refused.
        if (row.inConfigFolder && fs::is_symlink(database.parent_path())) {
            fs::remove(database.parent_path());
            fs::rename(database.parent_path().string() + "-real", database.parent_path());
        }
    }
    reopenAt(configured);
}

// Another user who shares a sticky folder with the user's database puts a write-ahead log of his own beside
// it before the user first opens it: his values would be merged into what the user reads (among them the
// library paths that the COM layer loads). A folder where others may add files holds no database.
TEST(Registry, AJournalAnotherUserPlantsInASharedFolderIsNeverRead) {
    if (!corvane::testing::mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    using namespace corvane::testing;
    const std::string configured = std::getenv("CORVANE_REGISTRY");
    const fs::path folder = sharedFolder() / "sticky";
    fs::create_directories(folder);
    const fs::path database = folder / "registry.db";
    // Planted while the folder is still closed to others' writes; the sticky mode is set only
    // afterwards, or the value could not be stored.
    plantValue(database, "the user's");
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    // His log: the same database with his value written after it, kept in the log.
    const fs::path his = sharedFolder() / "his" / "registry.db";
    fs::create_directories(his.parent_path());
    // The log holds changed pages of this copy, so it fits the user's database only because both
    // start from the same bytes.
    fs::copy_file(database, his);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(his.c_str(), &db), SQLITE_OK);
    // With automatic checkpoints off, the change stays in the log and is not moved into the
    // database file. SQLite never finds a text equal to a blob, hence the cast of the name.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "UPDATE vals SET data = CAST('his' AS BLOB) WHERE name = CAST('Value' AS BLOB);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Makes sure his value really is in the log; without a changed row the test would pass with
    // nothing planted.
    ASSERT_EQ(sqlite3_changes(db), 1);
    // Copied while db is still open, because closing the last connection writes the log back into
    // the database and removes both files.
    for (const char* journal : {"-wal", "-shm"}) {
        const fs::path planted = database.string() + journal;
        fs::copy_file(his.string() + journal, planted);
        ASSERT_TRUE(giveToAnotherUser(planted));
        // Readable and writable for the user as well, so that a refusal cannot come from a journal
        // that merely fails to open.
        ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
    }
    sqlite3_close(db);
    // The test runs as root and has made the database itself, so it must be handed to the user;
    // otherwise its owner could be the reason for a refusal.
    ASSERT_TRUE(giveTo(database, kThisUser));

    // Code 1 means his value was read, 2 the user's own and 0 none. Only 0 is right: the folder is
    // refused as a whole, even though the user's value is in it.
    const SideResult read = runAs(kThisUser, [&] {
        setenv("CORVANE_REGISTRY", database.c_str(), 1);
        const std::string value = plantedValue();
        return value == "his" ? 1 : value == "<missing>" ? 0 : 2;
    });
    EXPECT_EQ(read.code, 0);
    EXPECT_NE(read.said.find("not using " + folder.string() + ": is writable by group or others (mode 1777)"),
              std::string::npos)
        << read.said;
    reopenAt(configured);
}

// Another user who may write a folder above the user's configuration folder swaps a folder of his own
// into its place over and over: whatever moment he picks, the user never reads his settings.
TEST(Registry, AConfigurationFolderSwappedInByAnotherUserIsNeverRead) {
    if (!corvane::testing::mayRunAsOtherUsers())
        GTEST_SKIP() << "running sides as other users takes root, as the tests have in CI";
    using namespace corvane::testing;
    const std::string configured = std::getenv("CORVANE_REGISTRY");
    const fs::path home = sharedFolder() / "home";
    // Both trees lie side by side in home and have the same layout below, so once the names are
    // swapped, the user's path leads to his database.
    const fs::path ours = home / ".config", theirs = home / ".config-his";
    plantValue(ours / "corvane" / "registry.db", "the user's");
    plantValue(theirs / "corvane" / "registry.db", "his");
    // His folders and files are open to the user, who must be able to read them for the swap to pay.
    for (const auto& entry : fs::recursive_directory_iterator(theirs)) {
        giveToAnotherUser(entry.path());
        chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    }
    ASSERT_TRUE(giveToAnotherUser(theirs));
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    for (const auto& entry : fs::recursive_directory_iterator(ours))
        giveTo(entry.path(), kThisUser);
    ASSERT_TRUE(giveTo(ours, kThisUser));
    ASSERT_TRUE(giveTo(home, kThisUser));
    // The user's home left open to others' writes, as a careless umask or a shared project folder leaves it.
    ASSERT_EQ(chmod(home.c_str(), 0777), 0);
    setenv("CORVANE_REGISTRY", (ours / "corvane" / "registry.db").c_str(), 1);
    setenv("CORVANE_CONFIG_DIR", (ours / "corvane").c_str(), 1);

    // plantedValue closes the store on each call, so each try walks the path and checks it anew
    // while the folders change places. A single read of his value fails the test.
    EXPECT_EQ(timesTheSwapWon(ours, theirs, 20000, [] { return plantedValue() == "his"; }), 0);
    reopenAt(configured);
}

TEST(Registry, DeleteTreeWithoutSubkeyEmptiesTheKey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Tree\\A\\B", &key), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "v", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // Opened at the top of the tree this time, so that the deletion has both a subkey branch and a
    // value of its own to clear.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Tree", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "top", 1), ERROR_SUCCESS);
    // A null subkey means the contents of the key: the subkeys A and B and the value go, but the
    // key stays. That is why the handle still takes a write below, where a key deleted by name
    // gives ERROR_KEY_DELETED.
    ASSERT_EQ(RegDeleteTreeA(key, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(subkeys(key).empty());
    EXPECT_TRUE(valueNames(key).empty());
    EXPECT_EQ(setDword(key, "still usable", 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A stamp stays while the registry is only read and moves with every write, whoever makes it: this
// process, another connection to the database (as another process has), or a database opened anew.
TEST(Registry, TheStampMovesWithEveryWriteWhoeverMakesIt) {
    const std::string configured = std::getenv("CORVANE_REGISTRY");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Stamped", &key), ERROR_SUCCESS);
    // Writes with SQL through a connection of its own, past the registry code, so the stamp has to
    // come from the database and not from a counter in this process. The timeout lets it wait up
    // to 10 seconds for a lock.
    const auto elsewhere = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(configured.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        // Whether the stamp must differ afterwards. Opening anew counts as a move even when
        // nothing was written, so equal stamps also mean that the database was not reopened in
        // between.
        bool moves;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a value read", [&] { queryString(key, "Value"); }, false},
        {"a value set here", [&] { setString(key, "Value", "here"); }, true},
        {"a value deleted here", [&] { RegDeleteValueA(key, "Value"); }, true},
        {"a write by another connection",
         [&] { elsewhere("UPDATE keys SET written = written + 1 WHERE id = 2"); }, true},
        {"the database closed and opened again", [&] { reopenAt(configured); }, true},
        {"another database opened in its place",
         [&] { reopenAt((fs::path(std::getenv("TMPDIR")) / "stamped.db").string()); }, true},
    };
    // The rows run in order on one key: the deletion needs the value set by the row before it, and
    // the last row leaves another database open.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Both stamps are taken fresh in each row, so a move in one row does not affect the next.
        corvane::RegistryStamp before, after;
        ASSERT_EQ(corvane::ReadRegistryStamp(before), ERROR_SUCCESS);
        row.act();
        ASSERT_EQ(corvane::ReadRegistryStamp(after), ERROR_SUCCESS);
        EXPECT_EQ(before != after, row.moves);
    }
    // The last row left the registry at another database; later tests expect the configured one.
    reopenAt(configured);
    RegCloseKey(key);
}

} // namespace
