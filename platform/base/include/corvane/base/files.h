// File names and temporary files. The suite carries file names as ANSI text with '\' or '/' between
// folders; the file system speaks UTF-8 with '/'. A name that cannot cross from one to the other is refused.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An ANSI name as the file system's UTF-8 path, every '\' read as a folder separator (so a Linux name that
// itself holds a backslash cannot be reached through ANSI names).
std::string fileSystemPath(std::string_view ansiPath);

// A file-system path as ANSI text; nothing when the code page cannot write it.
std::optional<std::string> ansiPath(std::string_view utf8Path);

// Replaces the file at `utf8Path` with `bytes` without ever leaving it half written: the bytes go to a new
// file beside it (keeping the old file's permissions) that is then renamed over it. False on failure, with
// the old file untouched.
bool replaceFile(const std::string& utf8Path, std::string_view bytes);

} // namespace corvane

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns its length; when `size` is too
// small, the size needed (with the NUL) and nothing is written. 0 when the folder's name is not ANSI.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// "<path>/<first three characters of prefix><hex number>.tmp" into `tempFileName` (MAX_PATH characters).
// With `unique` 0 a free number is chosen and the file is created, empty, exclusively and readable only by
// its owner; otherwise the name is only formed from `unique`. Returns the number used, 0 on failure
// (GetLastError tells why).
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// The folder of the system programs the suite starts by path (its regsvr32 tool): the program's own folder,
// where the suite installs its tools; nothing in the environment changes it. Returns its length; when
// `size` is too small, the size needed (with the NUL) and nothing is written; 0 on failure.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// There are no short (8.3) names here: the short form of an existing file's name is the name itself.
// Returns the length copied; when `size` is too small, the size needed (with the NUL); 0 when the file does
// not exist (ERROR_FILE_NOT_FOUND).
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
