// The registry as readable UTF-8 text, for dumps, golden files and hand edits. One block per key, parents
// before children, in enumeration order:
//
//   [HKEY_CURRENT_USER\Software\Ostrel\Corvane]
//   @="default value"
//   "Provider Name"="Base"
//   "Provider Type"=dword:00000001
//   "Sign Policy"=hex:00,ff,10
//   "Path"=expand:"%HOME%\\x"
//   "Odd"=hex(1):41,42
//
// Strings are shown as text when they hold exactly one NUL, at their end; `\\`, `\"` and `\xNN` (for bytes
// below 0x20) are their only escapes. Anything else, or a DWORD of the wrong size, is written as hex(type).
// Lines starting with ';' and blank lines are skipped on import.
#pragma once

#include "corvane/base/registry.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The text of `subKey` (null or empty: the whole hive) below `hive`, one of the three predefined keys.
LONG exportRegistry(HKEY hive, LPCSTR subKey, std::string& text);

// The text of every hive, in the order classes root, current user, local machine.
LONG exportWholeRegistry(std::string& text);

// Creates the keys and sets the values of `text`, leaving everything else as it is. On a malformed line the
// result is ERROR_INVALID_DATA and `badLine` (when given) is its number, counted from 1; lines before it
// are already applied.
LONG importRegistry(std::string_view text, int* badLine = nullptr);

// One value as the text form writes it: name, type and bytes.
struct RegistryValue {
    std::string name; // empty: the default value
    DWORD type = REG_NONE;
    std::string data;
};

// The value's line of the text form (`"name"=...` or `@=...`, without the line end), and back.
std::string formatRegistryValue(const RegistryValue& value);
std::optional<RegistryValue> parseRegistryValue(std::string_view line);

// "HKEY_CURRENT_USER\Software\x" (or with the short hive names HKCU, HKLM, HKCR) as a hive and the path below
// it; false for an unknown hive.
bool splitRegistryPath(std::string_view path, HKEY& hive, std::string& subKey);

} // namespace corvane
