// The suite installed into a temporary prefix, registered with its RegisterCorvaDLL.exe and taken away
// again with the uninstaller: what the registry holds at each step, and that no file of the suite stays.
#include "corvane/base/process.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "setup_fixture.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

using namespace corvane::setup::testing;

constexpr char kMailClientExtensions[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";

// `text` as the dump writes it inside a value's quotes.
std::string DumpEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The registry as `corvane-reg dump` writes it, the program folder written as <PROGRAM>, also where it
// stands quoted in a command. The dump shows the registry's ANSI text character by character, so a folder
// named outside the code page shows in the form the registry carries it in.
std::string Dump(const fs::path& programFolder) {
    std::string dump = RunProgram(CORVANE_REG, {"dump"}).output;
    const std::string shown = corvane::ansiToUtf8(corvane::ansiPath(programFolder.string()));
    const std::string quoted = corvane::quoteStoredCommand({shown});
    for (const std::string& folder :
         {DumpEscaped(quoted.substr(1, quoted.size() - 2)), DumpEscaped(shown), shown})
        for (size_t at = dump.find(folder); at != std::string::npos; at = dump.find(folder, at))
            dump.replace(at, folder.size(), "<PROGRAM>");
    return dump;
}

// The processes that serve objects to this user's processes: each listens on "<pid>.sock".
std::set<std::string> ServingProcesses() {
    std::set<std::string> sockets;
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator(fs::path(std::getenv("XDG_RUNTIME_DIR")) / "corvane", ignored))
        sockets.insert(entry.path().filename().string());
    return sockets;
}

// The server document's class started from the registry, as a spreadsheet starts it, then released: the
// result of the start. The started server ends by itself once its object is released, leaving the
// recent-file list its framework keeps for the user, which no uninstaller takes away: it goes here.
HRESULT ActivateServer() {
    constexpr CLSID kServerDocument{
        0x66E4A1C3, 0x9C88, 0x11D1, {0xB9, 0xB8, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
    const std::set<std::string> before = ServingProcesses();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    IUnknown* document = nullptr;
    const HRESULT started = CoCreateInstance(kServerDocument, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                             reinterpret_cast<void**>(&document));
    if (document)
        document->Release();
    CoUninitialize();
    for (int i = 0; i < 500 && ServingProcesses() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ServingProcesses(), before) << "the server ended";
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications");
    return started;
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
    // 60 CJK characters: a folder whose name, as the registry carries it, is longer than 260 bytes.
    std::string longName;
    for (int i = 0; i < 60; ++i)
        longName += "\u6587";
    for (const std::string prefixName :
         {std::string("prefix"), std::string("a prefix with \"quotes\" and blanks"),
          std::string("\u041f\u0451\u0442\u0440"),
          std::string("\u039b\u03ad\u03be\u03b7 \u6587\u6863 \U0001F600"), longName}) {
        SCOPED_TRACE(prefixName);
        const fs::path prefix = TempFolder() / prefixName;
        const fs::path programFolder = prefix / "lib" / "corvane";
        const std::string before = Dump(programFolder);
        Install(prefix);

        const Outcome registration = RunProgram(programFolder / "RegisterCorvaDLL.exe", {});
        EXPECT_EQ(registration.exitCode, 0) << registration.errors;
        EXPECT_EQ(registration.errors, "");
        EXPECT_EQ(Dump(programFolder), ReadText(fs::path(GOLDEN_FOLDER) / "registered.reg"));
        EXPECT_EQ(ActivateServer(), S_OK) << "CorvaSRV started from its registered command";

        for (int run = 0; run < 2; ++run) { // a second uninstall finds nothing left to do
            EXPECT_EQ(RunProgram(programFolder / "corvane-uninstall", {}).exitCode, 0);
            EXPECT_EQ(Dump(programFolder), WithKeysUninstallLeaves(before));
        }
        RemoveInstalledFiles(prefix);
        EXPECT_FALSE(fs::exists(prefix)) << "a file of the suite stayed in " << prefix;
    }
}

// Without a mail client the mail extension has nothing to join: it is left out with one line, and the
// rest registers as ever.
TEST(Installation, WithoutTheMailClientItsExtensionIsLeftOutWithOneLine) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Exchange");
    const fs::path prefix = TempFolder() / "prefix";
    Install(prefix);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"/u"}}) {
        const Outcome registration =
            RunProgram(prefix / "lib" / "corvane" / "RegisterCorvaDLL.exe", arguments);
        EXPECT_EQ(registration.exitCode, 0) << registration.errors;
        EXPECT_EQ(registration.errors, "");
        EXPECT_EQ(registration.output,
                  "RegisterCorvaDLL: VexelExchCorva.dll left out: no mail client is installed "
                  "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions "
                  "does not exist)\n");
    }
    RemoveInstalledFiles(prefix);
}

} // namespace
