/*
 * Wraps the by-name calls of IFields so that callers work with strings, numbers and byte vectors
 * instead of raw mediums. A read fetches a medium into a MediumPtr, checks its type, copies the
 * value out and lets the pointer free the medium on return. A write builds a medium on the stack
 * around the caller's data and hands it over for one call.
 */
#include "field_access.h"

#include "corvane/com/memory.h"
#include "field_value.h"

namespace corvane::services {

void MediumRelease::operator()(FIELD_MEDIUM* medium) const {
    // The contents go first, while the medium that points to them still exists. unique_ptr skips
    // its deleter for null, so the dereference needs no test.
    freeFieldValue(*medium);
    CoTaskMemFree(medium);
}

void NameRelease::operator()(WCHAR* name) const {
    CoTaskMemFree(name);
}

HRESULT readField(IFields* fields, const WCHAR* name, MediumPtr& value) {
    FIELD_MEDIUM* medium = nullptr;
    ULONG index = 0;
    const HRESULT hr = fields->GetFieldByName(const_cast<WCHAR*>(name), &medium, &index);
    // On failure this empties value, which also frees a medium left from an earlier read.
    value.reset(SUCCEEDED(hr) ? medium : nullptr);
    return hr;
}

namespace {

HRESULT readTyped(IFields* fields, const WCHAR* name, FIELD_TYPE type, MediumPtr& value) {
    if (const HRESULT hr = readField(fields, name, value); FAILED(hr))
        return hr;
    // On a mismatch value still holds the medium; the MediumPtr in the calling reader frees it.
    return value->field_type == type ? S_OK : E_UNEXPECTED;
}

HRESULT setField(IFields* fields, const WCHAR* name, FIELD_MEDIUM& medium) {
    return fields->SetFieldByName(const_cast<WCHAR*>(name), &medium);
}

} // namespace

HRESULT readText(IFields* fields, const WCHAR* name, std::u16string& text) {
    MediumPtr value;
    if (const HRESULT hr = readTyped(fields, name, FT_WCHAR, value); FAILED(hr))
        return hr;
    text = value->pwStringData ? std::u16string(value->pwStringData) : std::u16string();
    return S_OK;
}

HRESULT readNumber(IFields* fields, const WCHAR* name, ULONG& number) {
    MediumPtr value;
    if (const HRESULT hr = readTyped(fields, name, FT_DWORD, value); FAILED(hr))
        return hr;
    number = value->dwNumber;
    return S_OK;
}

HRESULT readBytes(IFields* fields, const WCHAR* name, std::vector<BYTE>& bytes) {
    MediumPtr value;
    if (const HRESULT hr = readTyped(fields, name, FT_LPBYTE, value); FAILED(hr))
        return hr;
    if (value->lpBuffer && value->data_size)
        bytes.assign(value->lpBuffer, value->lpBuffer + value->data_size);
    else
        bytes.clear();
    return S_OK;
}

bool hasField(IFields* fields, const WCHAR* name) {
    ULONG index = 0;
    return SUCCEEDED(fields->GetFieldIndex(const_cast<WCHAR*>(name), &index));
}

HRESULT setNumber(IFields* fields, const WCHAR* name, ULONG number) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_DWORD;
    medium.dwNumber = number;
    return setField(fields, name, medium);
}

HRESULT setBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_LPBYTE;
    medium.data_size = ULONG(bytes.size());
    // The medium borrows the vector's storage, so it must not be given to MediumRelease.
    medium.lpBuffer = const_cast<BYTE*>(bytes.data());
    return setField(fields, name, medium);
}

} // namespace corvane::services
