// The byte format of a certificate list: "TABAK", the certificate count and one entry per certificate
// (its length, its field count and its field records, then "FromOld" when it carries the older layout's
// flag), every number 32-bit little-endian. Data that does not begin with "TABAK" is read in the older
// archive form.
#pragma once

#include "stored_certificate.h"

#include <span>
#include <vector>

namespace corvane::services {

// The whole list. E_OUTOFMEMORY when a length does not fit the format's 32 bits.
HRESULT writeList(std::span<const StoredCertificate> certificates, std::vector<BYTE>& bytes);

// Where the older form comes from: a list (with its object count) or a registry value (one object).
enum class OlderForm { List, SingleObject };

struct ListReading {
    // The certificates read before any error, in order.
    std::vector<StoredCertificate> certificates;
    // E_UNEXPECTED for malformed data, E_OUTOFMEMORY for a field type that has no stored form, E_FAIL for
    // older data that is refused.
    HRESULT result = S_OK;
};

ListReading readList(std::span<const BYTE> bytes, OlderForm olderForm);

} // namespace corvane::services
