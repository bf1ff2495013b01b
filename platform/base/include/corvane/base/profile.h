// INI profiles: "[section]" headers and "key=value" lines, names compared without regard to case. A file
// name without a folder means that file in the configuration folder (the counterpart of the Windows
// folder). Writing replaces the file whole (new file, then rename), so a reader never sees half a file.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>

// The value of `key` in `section`, trimmed of blanks and of one pair of enclosing quotes, else `fallback`
// (trailing blanks removed). A null `section` lists the section names, a null `key` the keys of `section`,
// each followed by a NUL and the list by a second NUL. Returns the characters copied without the last NUL;
// a text cut to fit gives size - 1 (a list size - 2).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

namespace corvane {

// The value of `key` in `section` as GetPrivateProfileStringA reads it, whole; nothing when the section or
// the key is missing. The one way to tell a present value from a fallback: any text may be stored, the
// fallback's own included.
std::optional<std::string> readProfileValue(LPCSTR section, LPCSTR key, LPCSTR fileName);

} // namespace corvane

// The value's leading decimal number (with a sign, or "0x" hexadecimal); 0 when the value does not start
// with one; `fallback` when the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR fileName);

// Sets `key` to `value`, creating the section and the file as needed; a null `value` deletes the key and a
// null `key` the whole section. A section, key or value holding a line break is refused
// (ERROR_INVALID_PARAMETER): it would add lines of its own to the file.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
