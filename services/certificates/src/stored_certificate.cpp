/*
 * Converts field values between live mediums and the byte form that lists and signatures use.
 * captureFields copies a certificate out through encodeValue; addStoredFields does the reverse and
 * puts stored fields into a certificate. For bytes that come from a current list, checkStoredValue
 * settles sizes and text beforehand, because addStoredFields loads numbers at fixed offsets
 * without testing them again. The switches of encodeValue, checkStoredValue and addStoredFields
 * cover the same four types, so a new type has to be added to all three.
 */
#include "stored_certificate.h"

#include "corvane/base/little_endian.h"
#include "field_access.h"
#include "field_names.h"
#include "stored_bytes.h"

#include <limits>

namespace corvane::services {

namespace {

// Stored text: whole UTF-16 units and no terminator inside (the field list would cut the text there).
bool isStoredText(std::span<const BYTE> bytes) {
    // utf16Text drops an odd last byte, so the size has to be tested separately.
    return bytes.size() % 2 == 0 && utf16Text(bytes).find(u'\0') == std::u16string::npos;
}

// Eight DWORDs: top at 0, left at 4, right at 8, bottom at 12, uId at 16, dwStyle at 20, type at
// 24 and the payload's byte count at 28. The text or bitmap starts at 32.
constexpr size_t kControlHeader = 32;

bool isTextControl(ULONG kind) {
    return kind == FT_CEDIT || kind == FT_CEDITNOTES;
}

} // namespace

HRESULT encodeValue(const FIELD_MEDIUM& value, std::vector<BYTE>& bytes) {
    bytes.clear();
    switch (value.field_type) {
    case FT_WCHAR:
        appendUtf16(bytes, value.pwStringData ? std::u16string_view(value.pwStringData) : u"");
        return S_OK;
    case FT_DWORD:
        putDword(bytes, value.dwNumber);
        return S_OK;
    case FT_LPBYTE:
        if (value.lpBuffer && value.data_size)
            bytes.assign(value.lpBuffer, value.lpBuffer + value.data_size);
        return S_OK;
    case FT_CEDIT: {
        const CONTROL_DATA& control = value.customCtrl;
        for (ULONG number :
             {ULONG(control.rect.top), ULONG(control.rect.left), ULONG(control.rect.right),
              ULONG(control.rect.bottom), ULONG(control.uId), control.dwStyle, ULONG(control.type), ULONG(0)})
            putDword(bytes, number);
        if (isTextControl(control.type))
            appendUtf16(bytes, control.controlText ? std::u16string_view(control.controlText) : u"");
        else if (control.type == FT_CEDITBITMAP && control.lpBuff)
            bytes.insert(bytes.end(), control.lpBuff, control.lpBuff + control.dwBuffSize);
        const size_t count = bytes.size() - kControlHeader;
        if (count > std::numeric_limits<ULONG>::max())
            return E_OUTOFMEMORY;
        // Fills in the eighth number, written as 0 above, now that the payload's size is known;
        // the text "OK" gives 4.
        storeDword(bytes.data() + kControlHeader - 4, DWORD(count));
        return S_OK;
    }
    default:
        return E_NOTIMPL;
    }
}

HRESULT checkStoredValue(FIELD_TYPE type, std::span<const BYTE> bytes) {
    switch (type) {
    case FT_WCHAR:
        return isStoredText(bytes) ? S_OK : E_UNEXPECTED;
    case FT_DWORD:
        return bytes.size() == 4 ? S_OK : E_UNEXPECTED;
    case FT_LPBYTE:
        return S_OK;
    case FT_CEDIT: {
        // The size test comes first because the count at 28 can be loaded only from a full header.
        // A value of 40 bytes must carry a count of 8.
        if (bytes.size() < kControlHeader || loadDword(bytes.data() + 28) != bytes.size() - kControlHeader)
            return E_UNEXPECTED;
        const bool textOk =
            !isTextControl(loadDword(bytes.data() + 24)) || isStoredText(bytes.subspan(kControlHeader));
        return textOk ? S_OK : E_UNEXPECTED;
    }
    default:
        return E_OUTOFMEMORY;
    }
}

void clearProcessHandles(StoredField& field) {
    // The value keeps four bytes, so it still has the size checkStoredValue asks of an FT_DWORD,
    // and the field keeps its place in the list.
    if (field.type == FT_DWORD && field.name == names::kX509Pointer)
        field.value.assign(4, 0);
}

HRESULT captureFields(IFields* certificate, StoredCertificate& stored) {
    ULONG count = 0;
    certificate->GetFieldCount(&count);
    // count starts at 0, so a GetFieldCount that fails without setting it ends here as well.
    if (count == 0)
        return E_UNEXPECTED;
    stored.fields.clear();
    for (ULONG i = 0; i < count; ++i) {
        FIELD_MEDIUM* medium = nullptr;
        WCHAR* name = nullptr;
        if (const HRESULT hr = certificate->GetFieldByIndex(i, &medium, &name); FAILED(hr))
            return hr;
        // Both owners exist before encodeValue can fail, so an early return frees the medium and
        // the name.
        const MediumPtr value(medium);
        const NamePtr nameOwner(name);
        StoredField field;
        field.name = name ? std::u16string(name) : std::u16string();
        field.type = value->field_type;
        if (const HRESULT hr = encodeValue(*value, field.value); FAILED(hr))
            return hr;
        clearProcessHandles(field);
        stored.fields.push_back(std::move(field));
    }
    return S_OK;
}

HRESULT addStoredFields(IFields* certificate, const StoredCertificate& stored, bool replace) {
    for (const StoredField& field : stored.fields) {
        const std::span<const BYTE> bytes = field.value;
        FIELD_MEDIUM medium{};
        medium.field_type = field.type;
        // Declared outside the switch because medium keeps just a pointer into it, which must stay
        // valid until the call below has returned.
        std::u16string text;
        switch (field.type) {
        case FT_WCHAR:
            text = utf16Text(bytes);
            medium.pwStringData = text.data();
            break;
        case FT_DWORD:
            medium.dwNumber = loadDword(bytes.data());
            break;
        case FT_LPBYTE:
            medium.data_size = ULONG(bytes.size());
            medium.lpBuffer = const_cast<BYTE*>(bytes.data());
            break;
        case FT_CEDIT: {
            CONTROL_DATA& control = medium.customCtrl;
            // The initialiser takes left before top, while the stored order has top first, hence
            // offset 4 before 0.
            control.rect = {LONG(loadDword(bytes.data() + 4)), LONG(loadDword(bytes.data())),
                            LONG(loadDword(bytes.data() + 8)), LONG(loadDword(bytes.data() + 12))};
            control.uId = loadDword(bytes.data() + 16);
            control.dwStyle = loadDword(bytes.data() + 20);
            control.type = FIELD_TYPE(loadDword(bytes.data() + 24));
            const auto payload = bytes.subspan(kControlHeader);
            if (isTextControl(control.type)) {
                text = utf16Text(payload);
                control.controlText = text.data();
            } else {
                control.lpBuff = const_cast<BYTE*>(payload.data());
                control.dwBuffSize = ULONG(payload.size());
            }
            break;
        }
        default:
            return E_OUTOFMEMORY;
        }
        WCHAR* name = const_cast<WCHAR*>(field.name.c_str());
        // An error ends the loop with the earlier fields already applied to the certificate.
        if (const HRESULT hr =
                replace ? certificate->SetFieldByName(name, &medium) : certificate->AddField(name, &medium);
            FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace corvane::services
