// Trusted editor certificates in the registry: one subkey per "Certificate ID" under
// ...\Corvane\Certificates\Corvane holding "Name" (the display name with its NUL) and, under the display
// name, the certificate serialised alone in the list byte format.
#include "context/registry_names.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/settings.h"
#include "corvane/services/common/trust_values.h"
#include "issuer/issuer_common.h"

using namespace corvane::engine;
using corvane::services::displayNameFitsTrustKey;
using corvane::services::kTrustedNameValue;
using corvane::services::writeTrustedValues;

BOOL RegisterIssuerCertificate(IEnumCertificate* list, ICertificate* cert) {
    if (!list || !cert)
        return FALSE;
    TaskRecord serialised;
    if (FAILED(list->GetData(&serialised.record, cert)) || !serialised.record)
        return FALSE;
    KeyHolder key;
    if (!OpenTrustedCertificatesKey(key.put()))
        return FALSE;
    CString displayName, id;
    if (!GetCertFieldString(cert, "Display name", &displayName) ||
        !GetCertFieldString(cert, "Certificate ID", &id))
        return FALSE;
    // Refused before the id's key is made: an empty key would count as a trusted editor.
    if (!displayNameFitsTrustKey(displayName.str()))
        return FALSE;
    // The id names exactly one key: an id holding a separator is refused by DescendInto.
    if (!DescendInto(key, id))
        return FALSE;
    if (ValueExists(key.get(), displayName)) {
        if (RegDeleteValueA(key.get(), displayName) != ERROR_SUCCESS)
            return FALSE;
        const LONG deleted = RegDeleteValueA(key.get(), kTrustedNameValue);
        if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
            return FALSE;
    }
    return writeTrustedValues(key.get(), displayName.str(),
                              {serialised.record->lpData, serialised.record->dwSize}, true);
}

BOOL HasTrustedEditorCertificates() {
    KeyHolder key;
    if (!OpenTrustedCertificatesKey(key.put()))
        return FALSE;
    // A first subkey is enough, however long its name.
    char name[256];
    DWORD size = sizeof name;
    const LONG found = RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    return found == ERROR_SUCCESS || found == ERROR_MORE_DATA;
}
