// The registry: hives of keys holding named, typed values, kept in one SQLite database shared by every
// process of the user (path from CORVANE_REGISTRY, else $XDG_CONFIG_HOME/corvane/registry.db). Every call
// returns a Windows error code. Names are ANSI text and compare without regard to case, as on Windows;
// subkeys enumerate in the order of their upper-cased names, values in the order they were first set.
// HKEY_CLASSES_ROOT is a hive of its own here (not a view of the other two).
#pragma once

#include "corvane/base/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights; a handle refuses what it was not opened for with ERROR_ACCESS_DENIED.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options of RegCreateKeyExA: every key is kept.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// Dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// A null or empty subkey opens a new handle to `key` itself. Paths use '\' between levels; a leading '\' or
// an empty level gives ERROR_BAD_PATHNAME. Handles of a deleted key give ERROR_KEY_DELETED.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);

// A null or empty value name is the key's default value. With `data` null only the type and size are
// given; a buffer too small gives ERROR_MORE_DATA with the size needed in *size.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);

// The default string value of `subKey` (created by the setter; the text is NUL-terminated, `size` is
// ignored as on Windows). The getter gives an empty text for a key without a default value.
LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LPLONG size);

// Deletes a key without subkeys (one with subkeys gives ERROR_ACCESS_DENIED, as on the NT line).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes `subKey` with everything below it; a null subkey empties `key` of subkeys and values.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);

// Enumeration by index; past the end: ERROR_NO_MORE_ITEMS. Name sizes count characters without the NUL
// on return; a name that does not fit gives ERROR_MORE_DATA.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);

namespace corvane {

// What the registry held when it was read: two stamps compare equal only when nothing was written to it in
// between, by this process or another, and the same database stayed open. What was read after one stamp
// may be kept for as long as a later stamp equals it.
struct RegistryStamp {
    uint64_t opened = 0;
    uint64_t writes = 0;
    int64_t dataVersion = 0;
    bool operator==(const RegistryStamp&) const = default;
};

// ERROR_SUCCESS with the registry's stamp now, or the database's error.
LONG ReadRegistryStamp(RegistryStamp& stamp);

} // namespace corvane
