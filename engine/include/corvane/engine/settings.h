// The engine's settings: the current user's product key HKEY_CURRENT_USER\Software\Ostrel\Corvane with
// one subkey per setting, the last inkmark path mirrored for the containers' macros, and the file types
// the control registers. Every function answers 1 or 0 and shows nothing; a missing value reads as 0 and
// the caller applies its own default. Subkey and value names given by callers must be single names: a name
// that is empty or holds a '\' is refused, so no caller text reaches another key.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/base/registry.h"
#include "corvane/mfc/cstring.h"

// Key openers: each level is opened or created with full access; 1 with the key (the caller closes it),
// or 0 with a null key.
BOOL OpenProductRegistryKey(HKEY* out);
BOOL OpenTrustedCertificatesKey(HKEY* out);
BOOL OpenVbSettingsKey(HKEY* out);
BOOL OpenVbLastPathKey(HKEY* out);

// Opens or creates `name` below *key; on success *key (closed) is replaced by the new key.
BOOL CreateSubkey(HKEY* key, const char* name);
BOOL CreateSubkeyById(HKEY* key, UINT stringId);
BOOL ValueExists(HKEY key, const char* name);

// A value of any type in a new heap block (delete[] by the caller); a Win32 error code.
class CRegKey {
public:
    explicit CRegKey(HKEY key) : m_hKey(key) {}
    LONG QueryBinaryValue(const char* name, BYTE** data, DWORD* size) const;

private:
    HKEY m_hKey;
};

// Readers of a value under a subkey of the product key.
BOOL ReadProductString(CString* out, CString subkey, CString value);
BOOL ReadProductDword(DWORD* out, CString subkey, CString value);

// The settings.
BOOL ReadSignPolicy(BYTE** data, DWORD* size); // heap block, delete[] by the caller
BOOL WriteSignPolicy(const BYTE* data, DWORD size);
BOOL GetDisplayFontOnly(DWORD* out);
BOOL SetDisplayFontOnly(BOOL value);
BOOL GetShowHint(BYTE* out);
BOOL SetShowHint(DWORD value);
// Its setter, SetIssuerPrivateKeyPath, stands with the system certificate, whose flag storing a path clears.
BOOL GetIssuerPrivateKeyPath(CString* path);
BOOL GetIdFilePath(CString* path);
BOOL SetIdFilePath(CString path);
// The low 16 bits of the stored DWORD; the setter stores the value sign-extended.
BOOL GetExcelSignOption(short* option);
BOOL SetExcelSignOption(short option);
// The token readers' settings under the product key's subkey "Tokens"; the readers apply the defaults.
// "PSN Access Key": the key that the processor-serial-number library expects.
BOOL GetPsnAccessKey(CString* key);
// "PSN-Demo Mask": the low byte of the DWORD, which masks every byte of a demo value.
BOOL GetPsnDemoMask(BYTE* mask);
// "eToken Module": the one p11-kit module an eToken is looked for in (empty: every module).
BOOL GetETokenModule(CString* name);
// 1 only when ...\VB and VBA Program Settings\VerifySetting\Setting holds "VerifyOption" reading as 1.
BOOL ReadVerifyOption();
// Store: writes *path under the product key and the macros' key. Load: keeps the stored path only when it
// is longer than 4 characters and ends in "dmk", else empties *path.
BOOL InkmarkLastPath(CString* path, BOOL store);

// File types under HKEY_CLASSES_ROOT; `progId` and `extension` (without its dot) are single names.
BOOL RegisterFileType(const char* progId, const char* description, const char* extension, int iconIndex);
BOOL UnregisterFileType(const char* progId, const char* extension);

// The module that holds the engine (the program, or the library the engine is linked into).
CString GetModuleFilePath();
// Up to and including its last folder separator; empty when it has none.
CString GetModuleDirectory();
// The text after its last '.' replaced by "ICO".
CString GetModuleIconPath();

CString GuidToString(const GUID& guid);
