// The imported-system-certificate flag under the product key.
#include "corvane/engine/system_certificate.h"

#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "registry_names.h"

using namespace corvane::engine;

// Reads and clears a one-byte flag in a subkey of the product's registry key. A missing key or
// value reads as 0, just like a cleared flag, and clearing writes a zero byte instead of deleting
// the value.
BYTE IsSystemCertificateImported() {
    KeyHolder product;
    if (!OpenProductRegistryKey(product.put()))
        return 0;
    KeyHolder subkey;
    if (RegOpenKeyExA(product.get(), RegistryName(ids::kRegImportedSystemCertificate), 0, KEY_READ,
                      subkey.put()) != ERROR_SUCCESS)
        return 0;
    BYTE flag = 0;
    // Room for one byte: longer data makes the query fail, and the flag reads as 0.
    DWORD size = 1;
    if (RegQueryValueExA(subkey.get(), RegistryName(ids::kRegIsSystemCertificate), nullptr, nullptr, &flag,
                         &size) != ERROR_SUCCESS)
        return 0;
    return flag;
}

BOOL ClearSystemCertificateFlag() {
    KeyHolder subkey;
    if (!OpenProductRegistryKey(subkey.put()) ||
        !DescendInto(subkey, RegistryName(ids::kRegImportedSystemCertificate)))
        return FALSE;
    const BYTE zero = 0;
    return RegSetValueExA(subkey.get(), RegistryName(ids::kRegIsSystemCertificate), 0, REG_BINARY, &zero,
                          1) == ERROR_SUCCESS;
}
