// regsvr32 [/s] [/u] module: loads the module and calls its DllRegisterServer (or, with /u,
// DllUnregisterServer). /s keeps it quiet. The exit code says what failed:
//   0 done, 1 bad arguments, 2 the object layer could not start, 3 the module does not load,
//   4 the module lacks the entry point, 5 the entry point returned a failure.
#include "corvane/base/module.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"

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

bool isOption(std::string_view argument, char letter) {
    return argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') &&
           (argument[1] == letter || argument[1] == letter - 'a' + 'A');
}

bool isAnyOption(std::string_view argument) {
    return argument.size() == 2 && (argument[0] == '/' || argument[0] == '-');
}

int run(bool quiet, bool unregister, const std::string& module) {
    const char* entryPoint = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto report = [&](FILE* to, const std::string& text) {
        if (!quiet)
            std::fprintf(to, "%s\n", text.c_str());
    };
    // Module names are ANSI text below this point, as the registry keeps them.
    const auto ansiName = corvane::utf8ToAnsi(module);
    HMODULE library = ansiName ? LoadLibraryA(ansiName->c_str()) : nullptr;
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
        if (isOption(argument, 's'))
            quiet = true;
        else if (isOption(argument, 'u'))
            unregister = true;
        else if (module.empty() && !argument.empty() && !isAnyOption(argument))
            module = argument; // paths start with '/' too: only two-character words are options
        else
            badArguments = true; // an unknown option or a second module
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
