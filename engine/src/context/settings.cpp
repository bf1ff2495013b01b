// The engine's settings in the current user's registry.
#include "corvane/engine/settings.h"

#include "context/registry_names.h"
#include "corvane/base/little_endian.h"
#include "corvane/base/module.h"
#include "corvane/devices/clientid.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace corvane::engine;

namespace corvane::engine {

// Each caller gets its own CString, so the text lives as long as that object; as a temporary
// argument it lasts until the end of the full expression.
CString RegistryName(UINT stringId) {
    return CString(LoadEngineString(stringId));
}

// Null, empty and any name with a backslash are refused, since a backslash would make the registry
// walk several levels where callers mean exactly one.
bool IsSingleKeyName(const char* name) {
    return name && *name && !std::strchr(name, '\\');
}

// Moves the holder from a key to its subkey. CreateSubkey closes the parent only on success and
// otherwise leaves key unchanged, so putting key back is right both ways: the holder ends with the
// child, or still with the parent.
BOOL DescendInto(KeyHolder& holder, const char* name) {
    HKEY key = holder.release();
    const BOOL ok = CreateSubkey(&key, name);
    *holder.put() = key;
    return ok;
}

} // namespace corvane::engine

namespace {

// The token readers' settings, beside the names of the string table.
constexpr const char* kRegTokens = "Tokens";
constexpr const char* kRegPsnDemoMask = "PSN-Demo Mask";
constexpr const char* kRegETokenModule = "eToken Module";

// Opens or creates each level below HKEY_CURRENT_USER in turn.
BOOL OpenUserKeyPath(HKEY* out, std::initializer_list<UINT> levels) {
    // Success hands the caller an open key to close; any failure after this check leaves *out
    // null.
    if (!out)
        return FALSE;
    *out = HKEY_CURRENT_USER;
    for (const UINT level : levels) {
        HKEY key = *out;
        // CreateSubkeyById swaps key for the child and closes the parent itself, so at most one
        // opened handle exists at a time.
        const BOOL ok = CreateSubkeyById(&key, level);
        if (!ok) {
            // The failed step left its parent open, and it is closed here unless it is the
            // predefined root, which was never opened.
            if (*out != HKEY_CURRENT_USER)
                RegCloseKey(*out);
            *out = nullptr;
            return FALSE;
        }
        *out = key;
    }
    return TRUE;
}

// Opens (without creating) a subkey of the product key.
BOOL OpenProductSubkey(KeyHolder& subkey, const char* name, REGSAM access) {
    // The subkey must already exist, but the product key above it is created when absent, because
    // OpenProductRegistryKey creates its levels.
    if (!IsSingleKeyName(name))
        return FALSE;
    KeyHolder product;
    if (!OpenProductRegistryKey(product.put()))
        return FALSE;
    return RegOpenKeyExA(product.get(), name, 0, access, subkey.put()) == ERROR_SUCCESS;
}

// Creates (or opens) a subkey of the product key.
BOOL CreateProductSubkey(KeyHolder& subkey, const char* name) {
    // One holder serves both steps: it first holds the product key, then DescendInto replaces that
    // with the subkey.
    return OpenProductRegistryKey(subkey.put()) && DescendInto(subkey, name);
}

// Exactly four bytes are accepted, read as little-endian whatever type the value is stored under.
// A longer value fails in the query, a shorter one at the size check, and *out is then left alone.
BOOL ReadDwordValue(HKEY key, const char* name, DWORD* out) {
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != 4)
        return FALSE;
    *out = corvane::loadDword(bytes);
    return TRUE;
}

BOOL WriteDwordValue(HKEY key, const char* name, DWORD value) {
    BYTE bytes[4];
    corvane::storeDword(bytes, value);
    return RegSetValueExA(key, name, 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

// The byte count includes the terminating zero, as REG_SZ expects: "abc" is stored as 4 bytes.
BOOL WriteStringValue(HKEY key, const char* name, const CString& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(LPCSTR(text)),
                          DWORD(text.GetLength() + 1)) == ERROR_SUCCESS;
}

// The value is written only once the subkey is open; if the write fails, the newly created subkey
// stays.
BOOL WriteProductDword(UINT subkeyId, UINT valueId, DWORD value) {
    KeyHolder subkey;
    return CreateProductSubkey(subkey, RegistryName(subkeyId)) &&
           WriteDwordValue(subkey.get(), RegistryName(valueId), value);
}

// A null value name addresses the key's default value. The subkey may span levels, as in
// "progId\DefaultIcon", because RegCreateKeyExA creates the missing ones.
BOOL SetDefaultValue(HKEY parent, const std::string& subkey, const std::string& text) {
    KeyHolder key;
    if (RegCreateKeyExA(parent, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        return FALSE;
    return RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1)) == ERROR_SUCCESS;
}

// Folder separators of module paths: the platform's '/' and the suite's '\'.
int LastSeparator(const CString& path) {
    // Either separator counts, whichever comes last: "/opt/a\b.so" gives 6, and a bare file name
    // gives -1.
    const auto at = path.str().find_last_of("/\\");
    return at == std::string::npos ? -1 : int(at);
}

} // namespace

namespace corvane::engine {

// Creates the subkey if needed, and stores the text with its terminating zero through
// WriteStringValue.
BOOL WriteProductString(UINT subkeyId, UINT valueId, const CString& text) {
    KeyHolder subkey;
    return CreateProductSubkey(subkey, RegistryName(subkeyId)) &&
           WriteStringValue(subkey.get(), RegistryName(valueId), text);
}

} // namespace corvane::engine

// Missing levels are created, so a first call on a fresh account succeeds too. The caller closes
// the key.
BOOL OpenProductRegistryKey(HKEY* out) {
    return OpenUserKeyPath(out, {ids::kRegSoftware, ids::kRegMaker, ids::kRegProduct});
}

// The product name is used twice, as the third level and again below the certificates level.
BOOL OpenTrustedCertificatesKey(HKEY* out) {
    return OpenUserKeyPath(
        out, {ids::kRegSoftware, ids::kRegMaker, ids::kRegProduct, ids::kRegCertificates, ids::kRegProduct});
}

BOOL OpenVbSettingsKey(HKEY* out) {
    return OpenUserKeyPath(out, {ids::kRegSoftware, ids::kRegVbSettings});
}

BOOL OpenVbLastPathKey(HKEY* out) {
    return OpenUserKeyPath(out, {ids::kRegSoftware, ids::kRegVbSettings, ids::kRegLastPath});
}

// Replaces *key with its subkey, creating it if needed. On success the parent handle is gone and
// must not be used again; on failure *key is untouched and still the caller's to close.
BOOL CreateSubkey(HKEY* key, const char* name) {
    if (!key || !*key || !IsSingleKeyName(name))
        return FALSE;
    HKEY created = nullptr;
    if (RegCreateKeyExA(*key, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The predefined roots are not handles opened here, so they stay open for further use.
    if (*key != HKEY_CURRENT_USER && *key != HKEY_LOCAL_MACHINE && *key != HKEY_CLASSES_ROOT)
        RegCloseKey(*key);
    *key = created;
    return TRUE;
}

BOOL CreateSubkeyById(HKEY* key, UINT stringId) {
    return CreateSubkey(key, RegistryName(stringId));
}

// Only the size is asked for, so a value of any type or length counts, even an empty one.
BOOL ValueExists(HKEY key, const char* name) {
    DWORD size = 0;
    return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

// Asks for the size, then reads into a block of that size. On success the caller owns *data and
// frees it with delete[]; on any error neither output is touched. A value that grows between the
// two queries comes back as an error, not as cut data.
LONG CRegKey::QueryBinaryValue(const char* name, BYTE** data, DWORD* size) const {
    if (!data || !size)
        return ERROR_INVALID_PARAMETER;
    DWORD needed = 0;
    if (const LONG error = RegQueryValueExA(m_hKey, name, nullptr, nullptr, nullptr, &needed);
        error != ERROR_SUCCESS)
        return error;
    // At least one byte is allocated, so an empty value still gives the second query a real
    // buffer.
    auto bytes = std::make_unique<BYTE[]>(needed ? needed : 1);
    DWORD got = needed;
    if (const LONG error = RegQueryValueExA(m_hKey, name, nullptr, nullptr, bytes.get(), &got);
        error != ERROR_SUCCESS)
        return error;
    *data = bytes.release();
    *size = got;
    return ERROR_SUCCESS;
}

BOOL ReadProductString(CString* out, CString subkey, CString value) {
    if (!out)
        return FALSE;
    // Cleared before anything can fail, so the caller never keeps an old text next to a FALSE.
    out->Empty();
    KeyHolder key;
    if (!OpenProductSubkey(key, subkey, KEY_ALL_ACCESS))
        return FALSE;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (CRegKey(key.get()).QueryBinaryValue(value, &data, &size) != ERROR_SUCCESS)
        return FALSE;
    const std::unique_ptr<BYTE[]> owned(data);
    // A registry string need not end in a zero, so strnlen stops at the stored size: the 3 bytes
    // 'a', 'b', 0 give "ab", and 'a', 'b' without the zero give the same.
    const auto* text = reinterpret_cast<const char*>(data);
    *out = CString(std::string_view(text, strnlen(text, size)));
    return TRUE;
}

// When the subkey or value is missing *out keeps its content, so a caller can preset a default.
BOOL ReadProductDword(DWORD* out, CString subkey, CString value) {
    KeyHolder key;
    return out && OpenProductSubkey(key, subkey, KEY_ALL_ACCESS) && ReadDwordValue(key.get(), value, out);
}

// Subkey and value share one name. The block comes from QueryBinaryValue, so the caller frees it
// with delete[].
BOOL ReadSignPolicy(BYTE** data, DWORD* size) {
    KeyHolder key;
    if (!data || !size || !OpenProductSubkey(key, RegistryName(ids::kRegSignPolicy), KEY_READ))
        return FALSE;
    return CRegKey(key.get()).QueryBinaryValue(RegistryName(ids::kRegSignPolicy), data, size) ==
           ERROR_SUCCESS;
}

BOOL WriteSignPolicy(const BYTE* data, DWORD size) {
    KeyHolder key;
    return CreateProductSubkey(key, RegistryName(ids::kRegSignPolicy)) &&
           RegSetValueExA(key.get(), RegistryName(ids::kRegSignPolicy), 0, REG_BINARY, data, size) ==
               ERROR_SUCCESS;
}

BOOL GetDisplayFontOnly(DWORD* out) {
    return ReadProductDword(out, RegistryName(ids::kRegDisplayFontOnly), RegistryName(ids::kRegValue));
}

BOOL SetDisplayFontOnly(BOOL value) {
    return WriteProductDword(ids::kRegDisplayFontOnly, ids::kRegValue, DWORD(value));
}

// Only the low byte of the stored DWORD is returned: 0x0102 gives 2.
BOOL GetShowHint(BYTE* out) {
    DWORD value = 0;
    if (!out || !ReadProductDword(&value, RegistryName(ids::kRegShowHint), RegistryName(ids::kRegValue)))
        return FALSE;
    *out = BYTE(value);
    return TRUE;
}

BOOL SetShowHint(DWORD value) {
    return WriteProductDword(ids::kRegShowHint, ids::kRegValue, value);
}

BOOL GetIssuerPrivateKeyPath(CString* path) {
    return ReadProductString(path, RegistryName(ids::kRegIssuerKey), RegistryName(ids::kRegPathName));
}

BOOL GetIdFilePath(CString* path) {
    return ReadProductString(path, RegistryName(ids::kRegIdFile), RegistryName(ids::kRegFileId));
}

BOOL SetIdFilePath(CString path) {
    return WriteProductString(ids::kRegIdFile, ids::kRegFileId, path);
}

// Takes the low 16 bits, which undoes the widening in SetExcelSignOption: 0xFFFFFFFF comes back as
// -1.
BOOL GetExcelSignOption(short* option) {
    DWORD value = 0;
    if (!option || !ReadProductDword(&value, RegistryName(ids::kRegExcelSignOption),
                                     RegistryName(ids::kRegExcelSignValue)))
        return FALSE;
    *option = short(WORD(value));
    return TRUE;
}

BOOL SetExcelSignOption(short option) {
    // Going through LONG extends the sign, so -1 is stored as 0xFFFFFFFF.
    return WriteProductDword(ids::kRegExcelSignOption, ids::kRegExcelSignValue, DWORD(LONG(option)));
}

BOOL GetPsnAccessKey(CString* key) {
    return ReadProductString(key, kRegTokens, corvane::devices::kPsnAccessKeyValue);
}

BOOL GetPsnDemoMask(BYTE* mask) {
    DWORD value = 0;
    if (!mask || !ReadProductDword(&value, kRegTokens, kRegPsnDemoMask))
        return FALSE;
    *mask = BYTE(value);
    return TRUE;
}

BOOL GetETokenModule(CString* name) {
    return ReadProductString(name, kRegTokens, kRegETokenModule);
}

// TRUE only for a text that atol reads as 1; a missing key or value and a text too long for the
// buffer all count as off.
BOOL ReadVerifyOption() {
    KeyHolder settings;
    if (!OpenVbSettingsKey(settings.put()))
        return FALSE;
    KeyHolder verify;
    if (RegOpenKeyExA(settings.get(), "VerifySetting\\Setting", 0, KEY_READ, verify.put()) != ERROR_SUCCESS)
        return FALSE;
    char text[64] = {};
    // One byte is held back so that the text ends in a zero even if the stored value has none.
    DWORD size = sizeof text - 1;
    if (RegQueryValueExA(verify.get(), "VerifyOption", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS)
        return FALSE;
    return std::atol(text) == 1;
}

// Stores *path, or reads it back into *path. Both directions create the keys they pass through,
// and on FALSE *path is unchanged.
BOOL InkmarkLastPath(CString* path, BOOL store) {
    if (!path)
        return FALSE;
    KeyHolder product;
    KeyHolder vbLastPath;
    if (!OpenProductRegistryKey(product.put()) || !OpenVbLastPathKey(vbLastPath.put()))
        return FALSE;
    const CString name = RegistryName(ids::kRegLastPath);
    if (!DescendInto(product, name))
        return FALSE;

    if (store) {
        if (!WriteStringValue(product.get(), name, *path))
            return FALSE;
        // The second copy lies one level deeper, in a subkey of the last-path key that repeats its
        // name. If this write fails the result is FALSE, though the product key already has the
        // new path.
        return DescendInto(vbLastPath, name) && WriteStringValue(vbLastPath.get(), name, *path);
    }

    // A stored path of more than 1000 bytes makes the query fail, so it is never returned cut.
    char buffer[1000] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(product.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return FALSE;
    const CString stored(std::string_view(buffer, strnlen(buffer, size)));
    const std::string& text = stored.str();
    // Case matters and at least five characters are needed: "a.dmk" passes, ".dmk" and "a.DMK" do
    // not. A rejected text still returns TRUE, with an empty path.
    if (text.size() > 4 && text.compare(text.size() - 3, 3, "dmk") == 0)
        *path = stored;
    else
        path->Empty();
    return TRUE;
}

// Takes the extension without its dot: "dmk" becomes the key ".dmk", whose default value names
// progId. The writes stop at the first failure and leave the earlier keys in place.
BOOL RegisterFileType(const char* progId, const char* description, const char* extension, int iconIndex) {
    if (!IsSingleKeyName(progId) || !IsSingleKeyName(extension) || !description)
        return FALSE;
    // GetModuleFilePath returns at most 4096 characters, which leaves room for the comma, the
    // index and the zero.
    char icon[4200];
    std::snprintf(icon, sizeof icon, "%s,%d", LPCSTR(GetModuleFilePath()), iconIndex);
    return SetDefaultValue(HKEY_CLASSES_ROOT, std::string(".") + extension, progId) &&
           SetDefaultValue(HKEY_CLASSES_ROOT, progId, description) &&
           SetDefaultValue(HKEY_CLASSES_ROOT, std::string(progId) + "\\DefaultIcon", icon);
}

BOOL UnregisterFileType(const char* progId, const char* extension) {
    // An empty progId would name HKEY_CLASSES_ROOT itself in the tree delete below, so the check
    // must come first.
    if (!IsSingleKeyName(progId) || !IsSingleKeyName(extension))
        return FALSE;
    // Both results are taken before they are combined, so a failure on the extension does not keep
    // progId from being deleted.
    const bool extensionGone =
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(".") + extension).c_str()) == ERROR_SUCCESS;
    const bool progIdGone = RegDeleteTreeA(HKEY_CLASSES_ROOT, progId) == ERROR_SUCCESS;
    return extensionGone && progIdGone;
}

CString GetModuleFilePath() {
    // Room for any Linux path: a path cut at the Windows limit would name another file.
    char path[4097] = {};
    // The function's own address finds the module that holds this code, which need not be the main
    // program.
    const DWORD length = GetModuleFileNameA(
        corvane::moduleOf(reinterpret_cast<const void*>(&GetModuleFilePath)), path, sizeof path);
    // A length equal to the buffer size means the path was cut; that and a failure both give an
    // empty string.
    return length && length < sizeof path ? CString(path) : CString();
}

CString GetModuleDirectory() {
    const CString path = GetModuleFilePath();
    const int at = LastSeparator(path);
    // The separator is kept, so a file name can be appended directly: "/opt/x/lib.so" gives
    // "/opt/x/".
    return at < 0 ? CString() : CString(LPCSTR(path), at + 1);
}

CString GetModuleIconPath() {
    const CString path = GetModuleFilePath();
    const auto dot = path.str().rfind('.');
    // The dot is kept and the rest replaced: "/opt/x/lib.so" gives "/opt/x/lib.ICO". A path
    // without any dot is returned as it is.
    return dot == std::string::npos ? path : CString(LPCSTR(path), int(dot) + 1) + "ICO";
}

CString GuidToString(const GUID& guid) {
    // The text has 38 characters plus the zero. The fourth group is the first two bytes of Data4,
    // the last group the other six.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return CString(text);
}
