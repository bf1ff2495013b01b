// Starting programs, always directly (posix_spawn), never through a shell: from a Windows command line,
// split into arguments by the Windows rules, or from an argument vector.
#pragma once

#include "corvane/base/module.h"
#include "corvane/base/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The arguments of a Windows command line, as the C run time splits it:
//   - the program name (first argument) runs to the first blank outside quotes; its quotes are dropped and
//     its backslashes are plain characters;
//   - the other arguments are separated by blanks and tabs; '"' opens and closes quoted parts, in which
//     blanks are kept and "" stands for one '"';
//   - 2n backslashes before a '"' give n backslashes and the '"' quotes; 2n+1 give n backslashes and a
//     literal '"'; backslashes elsewhere are plain characters;
//   - "" alone is an empty argument.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// A command the registry keeps for the suite to start (a local server's): every word quoted by the rule of
// the arguments above, so that any name, blanks and quotes included, reads back whole. The program's word
// is always quoted, as the registry's command lines have it; another word only when it must be.
std::string quoteStoredCommand(const std::vector<std::string>& words);
// The words of such a command, each read by the arguments' rule, the first one too.
std::vector<std::string> splitStoredCommand(std::string_view command);

// Starts `program` with `arguments` after its own name, each one element of the program's argument vector
// as it stands (UTF-8, file-system paths included): no word is read by a shell. A name with a '/' is used
// as it stands, a bare name is looked for on PATH. The child gets the parent's environment. Returns a
// process handle for WaitForSingleObject, GetExitCodeProcess and CloseHandle; null when it cannot start
// (GetLastError: ERROR_FILE_NOT_FOUND when there is no such program).
HANDLE startProgram(const std::string& program, const std::vector<std::string>& arguments);

// Where startProgram would find `program`: the name itself when it has a '/', else the first executable
// of that name in a folder of PATH; nothing when there is none.
std::optional<std::string> findProgramOnPath(const std::string& program);

// startProgram, then waits for the end: the exit status (128 + the signal number for a program a signal
// ended), or nothing when it could not start (GetLastError tells why).
std::optional<DWORD> runProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace corvane

inline constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

// Only cb is read; the other fields of a window station have nothing to stand for here.
struct STARTUPINFOA {
    DWORD cb = 0;
    LPSTR lpReserved = nullptr;
    LPSTR lpDesktop = nullptr;
    LPSTR lpTitle = nullptr;
    DWORD dwX = 0, dwY = 0, dwXSize = 0, dwYSize = 0, dwXCountChars = 0, dwYCountChars = 0,
          dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    LPBYTE lpReserved2 = nullptr;
    HANDLE hStdInput = nullptr, hStdOutput = nullptr, hStdError = nullptr;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program named by `applicationName`, or else by the command line's first argument: a name with
// a folder is used as it stands ('\' read as '/'), a bare name is looked for in the program's folder and
// then on PATH; either way, a name not found as given is tried with ".exe" when it has no extension, and
// without its ".exe" when it has one (the suite's own tools are installed without it). The
// child gets the parent's environment (`environment` must be null) and `currentDirectory` when given.
// hThread is a second handle of the process, as this system has no separate thread object to give.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// Waits for a process to end: WAIT_OBJECT_0 when it has, WAIT_TIMEOUT when `milliseconds` passed first.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while it runs; then its exit status, or 128 + the signal number that ended it.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL CloseHandle(HANDLE handle);
