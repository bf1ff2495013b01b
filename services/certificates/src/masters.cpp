#include "masters.h"

#include "corvane/base/owner_only.h"
#include "field_names.h"
#include "list_format.h"
#include "stored_bytes.h"

#include <cstdlib>

namespace corvane::services {

namespace {

// Far above any pair of certificates; a larger file is not a masters file.
constexpr size_t kMastersFileLimit = 1 << 20;

// Masters that another user could have written would make their certificates the suite's roots: the file
// is read through the descriptor that was checked.
bool readMastersFile(const char* path, std::vector<BYTE>& bytes) {
    const auto text = readWhole(openTrustedFile(path), kMastersFileLimit);
    if (!text)
        return false;
    bytes.assign(text->begin(), text->end());
    return true;
}

bool hasId(const StoredCertificate& certificate, std::u16string_view id) {
    for (const StoredField& field : certificate.fields) {
        if (field.name != names::kCertificateId || field.type != FT_WCHAR)
            continue;
        return utf16Text(field.value) == id;
    }
    return false;
}

} // namespace

HRESULT readMaster(MASTER_TYPE type, StoredCertificate& master) {
    std::vector<BYTE> replacement;
    std::span<const BYTE> bytes = builtinMasters();
    if (const char* path = std::getenv("CORVANE_MASTERS"); path && *path) {
        if (!readMastersFile(path, replacement))
            return E_FAIL;
        bytes = replacement;
    }
    const ListReading reading = readList(bytes, OlderForm::List);
    if (FAILED(reading.result))
        return E_FAIL;
    const std::u16string_view id = type == CORVANE_MASTER ? u"Corvane" : u"Ambrel";
    for (const StoredCertificate& certificate : reading.certificates) {
        if (hasId(certificate, id)) {
            master = certificate;
            return S_OK;
        }
    }
    return E_FAIL;
}

} // namespace corvane::services
