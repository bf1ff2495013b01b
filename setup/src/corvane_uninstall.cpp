// corvane-uninstall: plays the outside uninstaller's part around the uninstall library of its own folder:
// UninstInitialize, then UninstUnInitialize. Exit code 0 when both were called, 1 when the library or one
// of its exports cannot be found.
#include "corvane/base/files.h"
#include "corvane/base/module.h"

#include <cstdio>
#include <optional>
#include <string>

int main() {
    const std::optional<std::string> folder = corvane::moduleFolder(nullptr);
    HMODULE library = folder ? LoadLibraryA(corvane::ansiPath(*folder + "/uninstall").c_str()) : nullptr;
    if (!library) {
        std::fprintf(stderr, "corvane-uninstall: the uninstall library cannot be loaded\n");
        return 1;
    }
    using Export = int (*)();
    const auto initialize = reinterpret_cast<Export>(GetProcAddress(library, "UninstInitialize"));
    const auto uninitialize = reinterpret_cast<Export>(GetProcAddress(library, "UninstUnInitialize"));
    if (!initialize || !uninitialize) {
        std::fprintf(stderr, "corvane-uninstall: the uninstall library lacks its entry points\n");
        FreeLibrary(library);
        return 1;
    }
    initialize();
    uninitialize();
    FreeLibrary(library);
    return 0;
}
