// RegisterCorvaDLL: registers every server module of the suite in its own folder through regsvr32, then
// lets CorvaSRV register itself; with any argument at all (even an empty one) it unregisters them instead.
// A module whose host program is not installed (the mail extension without a mail client) is left out
// with one line saying so. Exit code: 0 when every registration that ran succeeded; 1 when one failed (the
// others still run, and stderr names each failure and its reason); 2 when a program could not be started
// (the chain stops there); 255 when the program's own folder or the system folder cannot be had.
#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "corvane/mailext/exch_ids.h"
#include "installation.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace corvane::setup;

enum ExitCode { Done = 0, RegistrationFailed = 1, CannotStart = 2, NoFolder = 255 };

// A module regsvr32 registers, and the registry key its host program makes when it is installed (none:
// no host is needed).
struct Module {
    const char* file;
    const char* hostKey = nullptr;
    const char* host = nullptr;
};

// In the order their registrations depend on each other.
constexpr Module kModules[] = {
    {"AmbrCertificates.dll"}, {"AmbrFields.dll"},
    {"AmbrIS.dll"},           {"Tovek.ocx"},
    {"VexelShellCorva.dll"},  {"VexelExchCorva.dll", vexel::exch::kMailClientExtensionsKey, "mail client"},
};
constexpr char kServerProgram[] = "CorvaSRV.exe";

// What regsvr32's exit code says went wrong.
const char* Regsvr32Reason(DWORD code) {
    switch (code) {
    case 1:
        return "regsvr32 did not accept its arguments";
    case 2:
        return "the object layer could not be started";
    case 3:
        return "the module does not load (a file or a library it needs is missing or unreadable)";
    case 4:
        return "the module has no registration entry point";
    case 5:
        return "the module refused to register (it could not write its registry entries)";
    default:
        return code > 128 ? "regsvr32 was ended by a signal" : "regsvr32 failed";
    }
}

// The system folder as long as it is (Linux allows far more than MAX_PATH).
std::optional<std::string> SystemFolder() {
    const UINT size = GetSystemDirectoryA(nullptr, 0);
    std::string buffer(size, '\0');
    const UINT length = size ? GetSystemDirectoryA(buffer.data(), size) : 0;
    if (length == 0 || length >= size)
        return std::nullopt;
    buffer.resize(length);
    return corvane::fileSystemPath(buffer);
}

// Where an uninstaller finds this program again: the folder, as ANSI text like every registry value.
bool RecordProgramFolder(const std::string& folder) {
    const std::string ansi = corvane::ansiPath(folder);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramFolderKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG written = RegSetValueExA(key, kProgramFolderValue, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(ansi.c_str()), DWORD(ansi.size() + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool HostInstalled(const Module& module) {
    HKEY key = nullptr;
    if (!module.hostKey)
        return true;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, module.hostKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Runs one registration and waits for it; nothing when the program could not be started. `reason` says
// in words what a failing exit code means.
std::optional<DWORD> Run(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& file, const char* (*reason)(DWORD)) {
    const std::optional<DWORD> code = corvane::runProgram(program, arguments);
    if (!code)
        std::fprintf(stderr, "RegisterCorvaDLL: %s could not be started for %s\n", program.c_str(),
                     file.c_str());
    else if (*code != 0)
        std::fprintf(stderr, "RegisterCorvaDLL: %s failed: %s (exit code %u)\n", file.c_str(), reason(*code),
                     unsigned(*code));
    return code;
}

} // namespace

int main(int argc, char**) {
    const bool unregister = argc > 1;
    const std::optional<std::string> ownFolder = corvane::moduleFolder(nullptr);
    const std::optional<std::string> systemFolder = SystemFolder();
    if (!ownFolder || !systemFolder) {
        std::fprintf(stderr, "RegisterCorvaDLL: the program folder or the system folder cannot be found\n");
        return NoFolder;
    }
    if (!unregister && !RecordProgramFolder(*ownFolder)) {
        std::fprintf(stderr, "RegisterCorvaDLL: the program folder cannot be recorded in the registry\n");
        return NoFolder;
    }
    const std::string regsvr32 = *systemFolder + "/regsvr32";
    const std::string switches = unregister ? "/u/s" : "/s";
    bool failed = false;
    for (const Module& module : kModules) {
        const std::string path = *ownFolder + "/" + module.file;
        if (!HostInstalled(module)) {
            std::printf("RegisterCorvaDLL: %s left out: no %s is installed (HKEY_LOCAL_MACHINE\\%s does not "
                        "exist)\n",
                        module.file, module.host, module.hostKey);
            std::fflush(stdout);
            continue;
        }
        const std::optional<DWORD> code = Run(regsvr32, {switches, path}, path, Regsvr32Reason);
        if (!code)
            return CannotStart;
        failed |= *code != 0;
    }
    const std::string server = *ownFolder + "/" + kServerProgram;
    const std::optional<DWORD> code =
        Run(server, unregister ? std::vector<std::string>{"/Unregister"} : std::vector<std::string>{}, server,
            [](DWORD) { return "the server could not write its registration"; });
    if (!code)
        return CannotStart;
    failed |= *code != 0;
    return failed ? RegistrationFailed : Done;
}
