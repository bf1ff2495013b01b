// The uninstall library: the outside uninstaller calls UninstInitialize before it removes the suite's files
// (the servers are unregistered by the registration program of the recorded folder) and
// UninstUnInitialize after (the suite's settings go). Both always return 0, so the uninstaller goes on
// whatever happens here.
#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "installation.h"

#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using namespace corvane::setup;

std::optional<std::string> RecordedProgramFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProgramFolderKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // As long as the folder's name is: the value is asked for its size first.
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG read = RegQueryValueExA(key, kProgramFolderValue, nullptr, &type, nullptr, &size);
    std::string buffer(size, '\0');
    if (read == ERROR_SUCCESS)
        read = RegQueryValueExA(key, kProgramFolderValue, nullptr, &type,
                                reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ || size == 0 || size > buffer.size() ||
        buffer[size - 1] != '\0')
        return std::nullopt;
    return corvane::fileSystemPath(std::string_view(buffer.data(), size - 1));
}

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// This library's own folder, resolved to its real path once, as the library is loaded: a symlink on the way
// to it that changes later cannot move it.
const std::optional<std::string> g_ownFolder =
    corvane::moduleFolder(corvane::moduleOf(reinterpret_cast<const void*>(&RecordedProgramFolder)));

// The registration program to run: the one beside this library, and only when the recorded folder names
// this library's folder, so a value someone else wrote cannot make the uninstaller start a program of its
// choosing. The program is started from the library's own folder, never through the recorded text, which
// may be swapped for another folder between the check and the start.
std::optional<std::string> RegistrationProgram() {
    const std::optional<std::string> recorded = RecordedProgramFolder();
    if (!recorded || recorded->empty() || recorded->front() != '/') {
        std::fprintf(stderr,
                     "uninstall: no usable program folder is recorded; the servers stay registered\n");
        return std::nullopt;
    }
    const std::optional<std::string> program =
        g_ownFolder ? std::optional(*g_ownFolder + "/" + kRegistrationProgram) : std::nullopt;
    if (!program || !SameFolder(*recorded, *g_ownFolder) || !IsRegularFile(*program)) {
        std::fprintf(stderr, "uninstall: the recorded folder %s is not this installation's; nothing is run\n",
                     recorded->c_str());
        return std::nullopt;
    }
    return program;
}

bool HasNothingLeft(HKEY parent, const char* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[MAX_PATH];
    DWORD nameSize = sizeof name;
    const bool noSubKey =
        RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    nameSize = sizeof name;
    const bool noValue =
        RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(key);
    return noSubKey && noValue;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int UninstInitialize() {
    if (const std::optional<std::string> program = RegistrationProgram())
        corvane::runProgram(*program, {"/u"});
    return 0;
}

extern "C" __attribute__((visibility("default"))) int UninstUnInitialize() {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS)
        return 0;
    // The maker's key may hold other products' settings: only the suite's own tree goes, and the maker's
    // key with it only when nothing else is left in it.
    RegDeleteTreeA(software, "Ostrel\\Corvane");
    if (HasNothingLeft(software, "Ostrel"))
        RegDeleteKeyA(software, "Ostrel");
    HKEY programSettings = nullptr;
    if (RegOpenKeyExA(software, "VB and VBA Program Settings", 0, KEY_ALL_ACCESS, &programSettings) ==
        ERROR_SUCCESS) {
        for (const char* settings : {"Corvane Last Path", "AmbrSelection", "SigningSetting", "VerifySetting"})
            RegDeleteTreeA(programSettings, settings); // with their subkeys, or a key with any would stay
        RegCloseKey(programSettings);
    }
    RegCloseKey(software);
    return 0;
}
