#include "masters.h"

#include "corvane/base/owner_only.h"
#include "field_names.h"
#include "list_format.h"
#include "stored_bytes.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace corvane::services {

namespace {

// Far above any pair of certificates; a larger file is not a masters file.
constexpr std::streamoff kMastersFileLimit = 1 << 20;

// Masters that another user could have written would make their certificates the suite's roots.
bool readMastersFile(const char* path, std::vector<BYTE>& bytes) {
    if (trustedFile(path) != Trust::Trusted)
        return false;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() > kMastersFileLimit)
        return false;
    file.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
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
