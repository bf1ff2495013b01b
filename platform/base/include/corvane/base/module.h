// Modules: the program and the shared objects it loads. An HMODULE is the address the module is loaded at,
// so the module of any code or data address can be found.
//
// Library names as the suite writes them map to files like this:
//   - '\' separates folders; a name with a folder is tried as it stands, then by a file in that folder
//     whose name matches without regard to case ("TWAIN_32.DLL" finds "twain_32.dll");
//   - a bare name ("AmbrIS.dll", "Kestrin32.dll") is looked for in the program's folder, then in each folder
//     of $CORVANE_LIBRARY_PATH (':'-separated), each time by its own name (without regard to case) and then
//     as "lib<name without extension, lower case>.so"; last, the system's own library search is asked for
//     the "lib....so" form and then for the name itself.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
using FARPROC = void (*)();

// The full path of `module` (null: the program) as ANSI text, cut to `size` - 1 characters as Windows does.
// Returns the length copied; `size` when the path was cut (GetLastError: ERROR_INSUFFICIENT_BUFFER); 0 on
// failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Loads a library (see the mapping above) and counts the load; null on failure (ERROR_MOD_NOT_FOUND).
HMODULE LoadLibraryA(LPCSTR fileName);
// An exported function of a module loaded by LoadLibraryA or of the program; null when missing
// (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Undoes one LoadLibraryA; the library goes when its last load is undone.
BOOL FreeLibrary(HMODULE module);

namespace corvane {

// True in a build for the sanitizers (CORVANE_KEEP_MODULES_LOADED): a library stays mapped after its last
// FreeLibrary, so that a leak its code made still names that code when the program ends.
bool freedModulesStayMapped();

// The module holding `address` (a function or object of that module).
HMODULE moduleOf(const void* address);

// The program's own module.
HMODULE programModule();

// The UTF-8 path of a module (null: the program), and its folder without a trailing '/'.
std::optional<std::string> modulePath(HMODULE module);
std::optional<std::string> moduleFolder(HMODULE module);

} // namespace corvane
