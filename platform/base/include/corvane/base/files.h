// File names and temporary files. The suite carries file names as ANSI text with '\' or '/' between
// folders; the file system's names are bytes, in practice UTF-8, with '/'. Every name crosses both ways
// without loss (see systemNameToAnsi in text.h): a name the code page can write is its plain ANSI text, as
// stored files and registry values have always held it; any other name (~/Документы/Пётр.dmk, a CJK or
// emoji name, even bytes that are not UTF-8) is the same ANSI text with each character the code page lacks
// escaped, which is also what the registry and the INI files store for it. Whatever reaches the file system
// is the system's own bytes, and whatever is shown on screen is the real name.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An ANSI name as the file system's path, every '\' read as a folder separator (so a Linux name that
// itself holds a backslash cannot be reached through ANSI names).
std::string fileSystemPath(std::string_view ansiPath);
// A name in wide text is either ANSI text widened character by character (escapes and all) or the name's
// own characters: both reach the same file. Wide names keep their backslashes, as the file system has them.
std::string fileSystemPath(std::u16string_view widePath);

// A file-system path as ANSI text.
std::string ansiPath(std::string_view systemPath);

// Replaces the file at `utf8Path` with `bytes` without ever leaving it half written: the bytes go to a new
// file beside it (keeping the old file's permissions) that is then renamed over it. False on failure, with
// the old file untouched.
bool replaceFile(const std::string& utf8Path, std::string_view bytes);

// The whole of the regular file at `path` (a file-system path) when it holds at most `limit` bytes; else
// nothing, and `why` says in words what stood in the way: it is a folder or no regular file at all (a
// device such as /dev/zero, a pipe), it is larger than `limit` (then nothing of it is read), or the
// system's reason it cannot be opened or read.
std::optional<std::string> readRegularFile(const std::string& path, size_t limit, std::string& why);

// The temporary folder ($TMPDIR, else /tmp) as ANSI text with a trailing '/', however long it is.
std::string tempFolder();
// A new, empty file "<folder>/<first three characters of prefix><hex number>.tmp", created exclusively and
// readable only by its owner, as GetTempFileNameA makes one but with a name as long as the folder's: its
// ANSI name, or empty on failure (GetLastError tells why).
std::string createTempFile(std::string_view folder, std::string_view prefix);

} // namespace corvane

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns its length; when `size` is too
// small, the size needed (with the NUL) and nothing is written.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// "<path>/<first three characters of prefix><hex number>.tmp" into `tempFileName` (MAX_PATH characters).
// With `unique` 0 a free number is chosen and the file is created, empty, exclusively and readable only by
// its owner; otherwise the name is only formed from `unique`. Returns the number used, 0 on failure
// (GetLastError tells why; ERROR_BUFFER_OVERFLOW for a name of MAX_PATH characters or more, for which
// corvane::createTempFile serves).
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// The folder of the system programs the suite starts by path (its regsvr32 tool): the program's own folder,
// where the suite installs its tools; nothing in the environment changes it. Returns its length; when
// `size` is too small, the size needed (with the NUL) and nothing is written; 0 on failure.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// There are no short (8.3) names here: the short form of an existing file's name is the name itself.
// Returns the length copied; when `size` is too small, the size needed (with the NUL); 0 when the file does
// not exist (ERROR_FILE_NOT_FOUND).
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
