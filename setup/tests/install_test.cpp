// The suite installed into a temporary prefix, registered with its RegisterCorvaDLL.exe and taken away
// again with the uninstaller: what the registry holds at each step, and that no file of the suite stays.
#include "corvane/base/text.h"
#include "setup_fixture.h"

namespace {

using namespace corvane::setup::testing;

constexpr char kMailClientExtensions[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";

// The registry as `corvane-reg dump` writes it, the program folder written as <PROGRAM>. The dump shows
// the registry's ANSI text character by character, so a folder named outside the code page shows in the
// form the registry carries it in.
std::string Dump(const fs::path& programFolder) {
    std::string dump = RunProgram(CORVANE_REG, {"dump"}).output;
    const std::string shown = corvane::ansiToUtf8(corvane::ansiPath(programFolder.string()));
    std::string escaped;
    for (char c : shown) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    for (const std::string& folder : {escaped, shown})
        for (size_t at = dump.find(folder); at != std::string::npos; at = dump.find(folder, at))
            dump.replace(at, folder.size(), "<PROGRAM>");
    return dump;
}

void Install(const fs::path& prefix) {
    ASSERT_EQ(RunProgram(CMAKE_PROGRAM, {"--install", BUILD_FOLDER, "--prefix", prefix.string()}).exitCode,
              0);
}

// Removes the files the last install wrote and the folders they leave empty.
void RemoveInstalledFiles(const fs::path& prefix) {
    std::ifstream manifest(fs::path(BUILD_FOLDER) / "install_manifest.txt");
    for (std::string file; std::getline(manifest, file);)
        fs::remove(file);
    std::vector<fs::path> folders{prefix};
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        if (entry.is_directory())
            folders.push_back(entry.path());
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        if (fs::is_empty(*folder))
            fs::remove(*folder);
}

// What uninstalling leaves: parent keys that other programs' entries share, which no unregistration
// removes.
std::string WithKeysUninstallLeaves(const std::string& dump) {
    const std::pair<const char*, const char*> added[] = {
        {"[HKEY_CLASSES_ROOT]\n", "[HKEY_CLASSES_ROOT\\CLSID]\n[HKEY_CLASSES_ROOT\\TypeLib]\n"},
        {"[HKEY_CURRENT_USER]\n",
         "[HKEY_CURRENT_USER\\AppEvents]\n[HKEY_CURRENT_USER\\AppEvents\\EventLabels]\n"
         "[HKEY_CURRENT_USER\\AppEvents\\Schemes]\n[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps]\n"
         "[HKEY_CURRENT_USER\\Software]\n"},
    };
    std::string result = dump;
    for (const auto& [after, keys] : added)
        if (const size_t at = result.find(after);
            at != std::string::npos && result.find(keys) == std::string::npos)
            result.insert(at + std::string(after).size(), keys);
    return result;
}

void CreateMailClientKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kMailClientExtensions, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(Installation, RegistersEveryServerAndTheUninstallerTakesItAllBack) {
    CreateMailClientKey();
    for (const std::string prefixName :
         {"prefix", "a prefix with \"quotes\" and blanks", "\u041f\u0451\u0442\u0440",
          "\u039b\u03ad\u03be\u03b7 \u6587\u6863 \U0001F600"}) {
        SCOPED_TRACE(prefixName);
        const fs::path prefix = TempFolder() / prefixName;
        const fs::path programFolder = prefix / "lib" / "corvane";
        const std::string before = Dump(programFolder);
        Install(prefix);

        const Outcome registration = RunProgram(programFolder / "RegisterCorvaDLL.exe", {});
        EXPECT_EQ(registration.exitCode, 0) << registration.errors;
        EXPECT_EQ(Dump(programFolder), ReadText(fs::path(GOLDEN_FOLDER) / "registered.reg"));

        for (int run = 0; run < 2; ++run) { // a second uninstall finds nothing left to do
            EXPECT_EQ(RunProgram(programFolder / "corvane-uninstall", {}).exitCode, 0);
            EXPECT_EQ(Dump(programFolder), WithKeysUninstallLeaves(before));
        }
        RemoveInstalledFiles(prefix);
        EXPECT_FALSE(fs::exists(prefix)) << "a file of the suite stayed in " << prefix;
    }
}

TEST(Installation, WithoutTheMailClientItsExtensionFailsAndIsNamed) {
    const fs::path prefix = TempFolder() / "prefix";
    Install(prefix);
    const Outcome registration = RunProgram(prefix / "lib" / "corvane" / "RegisterCorvaDLL.exe", {});
    EXPECT_EQ(registration.exitCode, 1);
    EXPECT_NE(registration.errors.find("VexelExchCorva.dll failed"), std::string::npos)
        << registration.errors;
    EXPECT_EQ(RunProgram(prefix / "lib" / "corvane" / "RegisterCorvaDLL.exe", {"/u"}).exitCode, 1);
    RemoveInstalledFiles(prefix);
}

} // namespace
