// regsvr32 [/s] [/u] module (switches may stand together, "/u/s"): loads the module and calls its
// DllRegisterServer (or, with /u, DllUnregisterServer). /s keeps it quiet. The exit code says what failed:
//   0 done, 1 bad arguments, 2 the object layer could not start, 3 the module does not load,
//   4 the module lacks the entry point, 5 the entry point returned a failure.
#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/com/runtime.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

enum ExitCode {
    Done = 0,
    BadArguments = 1,
    NoRuntime = 2,
    NoModule = 3,
    NoEntryPoint = 4,
    EntryPointFailed = 5
};

// Switches may stand together in one word ("/u/s"), as installers write them: a word made only of
// '/' or '-' each followed by one letter. Paths start with '/' too, so a longer piece makes a path.
bool isSwitchWord(std::string_view argument) {
    if (argument.empty() || argument.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < argument.size(); i += 2)
        if ((argument[i] != '/' && argument[i] != '-') ||
            !std::isalpha(static_cast<unsigned char>(argument[i + 1])))
            return false;
    return true;
}

int run(bool quiet, bool unregister, const std::string& module) {
    const char* entryPoint = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto report = [&](FILE* to, const std::string& text) {
        if (!quiet)
            std::fprintf(to, "%s\n", text.c_str());
    };
    // Module names are ANSI text below this point, as the registry keeps them.
    HMODULE library = LoadLibraryA(corvane::ansiPath(module).c_str());
    if (!library) {
        report(stderr, "The module \"" + module + "\" failed to load.");
        return NoModule;
    }
    using EntryPoint = HRESULT (*)();
    const auto call = reinterpret_cast<EntryPoint>(GetProcAddress(library, entryPoint));
    if (!call) {
        report(stderr, "The module \"" + module + "\" was loaded, but the entry point " + entryPoint +
                           " was not found.");
        FreeLibrary(library);
        return NoEntryPoint;
    }
    if (FAILED(CoInitialize(nullptr))) {
        report(stderr, "The object layer could not be initialised.");
        FreeLibrary(library);
        return NoRuntime;
    }
    const HRESULT hr = call();
    CoUninitialize();
    FreeLibrary(library);
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
        report(stderr, "The module \"" + module + "\" was loaded, but the call to " + entryPoint +
                           " failed with error code " + code + ".");
        return EntryPointFailed;
    }
    report(stdout, std::string(entryPoint) + " in " + module + " succeeded.");
    return Done;
}

} // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool unregister = false;
    bool badArguments = false;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (isSwitchWord(argument)) {
            for (size_t at = 1; at < argument.size(); at += 2) {
                const char letter = char(std::tolower(static_cast<unsigned char>(argument[at])));
                if (letter == 's')
                    quiet = true;
                else if (letter == 'u')
                    unregister = true;
                else
                    badArguments = true; // an unknown switch
            }
        } else if (module.empty() && !argument.empty()) {
            module = argument;
        } else {
            badArguments = true; // a second module
        }
    }
    if (badArguments || module.empty()) {
        if (!quiet)
            std::fprintf(stderr, "Usage: regsvr32 [/s] [/u] module\n"
                                 "  /u  unregister the module\n"
                                 "  /s  silent: print nothing\n");
        return BadArguments;
    }
    return run(quiet, unregister, module);
}
