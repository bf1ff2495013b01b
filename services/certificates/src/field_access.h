// Single fields of a certificate read and written through IFields, every medium freed by the field
// list's rules.
#pragma once

#include "corvane/services/fields.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::services {

struct MediumRelease {
    void operator()(FIELD_MEDIUM* medium) const;
};
using MediumPtr = std::unique_ptr<FIELD_MEDIUM, MediumRelease>;

// Owns a name handed out by the field list.
struct NameRelease {
    void operator()(WCHAR* name) const;
};
using NamePtr = std::unique_ptr<WCHAR, NameRelease>;

// The value of the first field called `name`; the field list's error when there is none.
HRESULT readField(IFields* fields, const WCHAR* name, MediumPtr& value);
// Typed reads; a field of another type gives E_UNEXPECTED. An empty text or buffer reads as empty.
HRESULT readText(IFields* fields, const WCHAR* name, std::u16string& text);
HRESULT readNumber(IFields* fields, const WCHAR* name, ULONG& number);
HRESULT readBytes(IFields* fields, const WCHAR* name, std::vector<BYTE>& bytes);

bool hasField(IFields* fields, const WCHAR* name);

// SetFieldByName with a number or a buffer.
HRESULT setNumber(IFields* fields, const WCHAR* name, ULONG number);
HRESULT setBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes);

} // namespace corvane::services
