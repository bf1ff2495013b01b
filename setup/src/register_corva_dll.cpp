// RegisterCorvaDLL: registers every server module of the suite in its own folder through regsvr32, then
// lets CorvaSRV register itself; with any argument at all (even an empty one) it unregisters them instead.
// Exit code: 0 when every registration ran and succeeded; 1 when one failed (the others still run, and
// stderr names each failure); 2 when a program could not be started (the chain stops there); 255 when
// the program's own folder or the system folder cannot be had.
#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "installation.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace corvane::setup;

enum ExitCode { Done = 0, RegistrationFailed = 1, CannotStart = 2, NoFolder = 255 };

// The modules regsvr32 registers, in the order their registrations depend on each other.
constexpr const char* kModules[] = {
    "AmbrCertificates.dll", "AmbrFields.dll",     "AmbrIS.dll", "Tovek.ocx",
    "VexelShellCorva.dll",  "VexelExchCorva.dll",
};
constexpr char kServerProgram[] = "CorvaSRV.exe";

std::optional<std::string> SystemFolder() {
    char buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return std::nullopt;
    return corvane::fileSystemPath(std::string_view(buffer, length));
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

// Runs one registration and waits for it; nothing when the program could not be started.
std::optional<DWORD> Run(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& file) {
    const std::optional<DWORD> code = corvane::runProgram(program, arguments);
    if (!code)
        std::fprintf(stderr, "RegisterCorvaDLL: %s could not be started for %s\n", program.c_str(),
                     file.c_str());
    else if (*code != 0)
        std::fprintf(stderr, "RegisterCorvaDLL: %s failed with exit code %u\n", file.c_str(),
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
    for (const char* module : kModules) {
        const std::string path = *ownFolder + "/" + module;
        const std::optional<DWORD> code = Run(regsvr32, {switches, path}, path);
        if (!code)
            return CannotStart;
        failed |= *code != 0;
    }
    const std::string server = *ownFolder + "/" + kServerProgram;
    const std::optional<DWORD> code = Run(
        server, unregister ? std::vector<std::string>{"/Unregister"} : std::vector<std::string>{}, server);
    if (!code)
        return CannotStart;
    failed |= *code != 0;
    return failed ? RegistrationFailed : Done;
}
