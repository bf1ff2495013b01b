// A certificate as its bytes are stored: each field a name, a type and the value's bytes as the list
// byte format holds them. The bridge between certificate objects and their stored form.
#pragma once

#include "corvane/services/fields.h"

#include <span>
#include <string>
#include <vector>

namespace corvane::services {

struct StoredField {
    std::u16string name;
    FIELD_TYPE type = FT_NOTSET;
    // FT_WCHAR: UTF-16LE without terminator; FT_DWORD: 4 bytes; FT_LPBYTE: the bytes; FT_CEDIT: the eight
    // numbers of the control data and its text or buffer.
    std::vector<BYTE> value;
};

struct StoredCertificate {
    std::vector<StoredField> fields;
    bool fromOld = false;
};

// The bytes of `value` as they are stored. E_NOTIMPL for a type that has no stored form.
HRESULT encodeValue(const FIELD_MEDIUM& value, std::vector<BYTE>& bytes);

// Whether `bytes` are a value of `type` that a certificate can hold: E_UNEXPECTED for malformed bytes,
// E_OUTOFMEMORY for a type that has no stored form.
HRESULT checkStoredValue(FIELD_TYPE type, std::span<const BYTE> bytes);

// A handle of this process is never stored or taken from stored data: the "X509 pointer" value is 0.
void clearProcessHandles(StoredField& field);

// The fields of `certificate` in index order. E_UNEXPECTED for a certificate without fields.
HRESULT captureFields(IFields* certificate, StoredCertificate& stored);

// Adds the stored fields (checked values) to `certificate` with AddField, or with `replace` gives its
// fields of those names the stored values with SetFieldByName; the first failure is returned.
HRESULT addStoredFields(IFields* certificate, const StoredCertificate& stored, bool replace = false);

} // namespace corvane::services
