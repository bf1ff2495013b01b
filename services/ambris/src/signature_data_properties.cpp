// The signature data object's properties: its inner field list refilled from the parts.
#include "corvane/services/results.h"
#include "signature_data_object.h"

#include <cstring>

namespace corvane::services {

namespace {

// Rebuilds the published field list from the object's current parts. ShowProperties empties the
// list and calls fillProperties, which first adds the whole table of typed, valueless fields and
// then sets the font, caption, object states and history fields by name. The names in those later
// calls therefore have to match the table's spelling. The values are built in local structures
// that mostly point into the object's own strings and vectors.
struct NamedField {
    const char16_t* name;
    FIELD_TYPE type;
};

// The fields in their order, each added empty.
constexpr NamedField kProperties[] = {
    {u"User name", FT_WCHAR},
    {u"Moniker name", FT_WCHAR},
    {u"Signature description", FT_WCHAR},
    {u"Password", FT_WCHAR},
    {u"Font data", FT_SIGNFONT},
    {u"Signature Events data", FT_LPBYTE},
    {u"Signature Watermark", FT_WATERMARK},
    {u"Object States data", FT_OBJSTATES},
};

LPWSTR Name(const char16_t* name) {
    return const_cast<LPWSTR>(name);
}

// Returns a pointer into the string itself, not a copy, so it holds only while the string is
// unchanged. An empty string becomes null.
LPWSTR Text(const std::u16string& text) {
    return text.empty() ? nullptr : const_cast<LPWSTR>(text.c_str());
}

// Removes the field at index 0 until the count is 0. A failing count or removal also ends the
// loop, so a list that refuses to give up a field cannot keep it running.
void EmptyFields(IFields* fields) {
    ULONG count = 0;
    while (SUCCEEDED(fields->GetFieldCount(&count)) && count > 0 && SUCCEEDED(fields->RemoveField(0))) {
    }
}

} // namespace

HRESULT CSignatureData::ShowProperties(SP_MODE) {
    if (!fields_)
        return E_FAIL;
    EmptyFields(fields_.get());
    const HRESULT hr = fillProperties();
    // A failure part way leaves some fields added and others unset, so the list is emptied again
    // rather than left half filled.
    if (FAILED(hr))
        EmptyFields(fields_.get());
    return hr;
}

HRESULT CSignatureData::fillProperties() {
    for (const NamedField& property : kProperties) {
        FIELD_MEDIUM empty{};
        empty.field_type = property.type;
        if (const HRESULT hr = fields_->AddField(Name(property.name), &empty); FAILED(hr))
            return hr;
    }

    FIELD_SIGNFONT font{Text(fontData_.faceName),
                        fontData_.fontBytes.empty() ? nullptr : fontData_.fontBytes.data(),
                        ULONG(fontData_.fontBytes.size())};
    FIELD_MEDIUM value{};
    value.field_type = FT_SIGNFONT;
    value.pFontData = &font;
    fields_->SetFieldByName(Name(u"Font data"), &value);

    FIELD_WATERMARK caption{Text(watermark_.text),
                            LONG(watermark_.useCaption),
                            LONG(watermark_.allowSuspend),
                            LONG(watermark_.suspendCaption),
                            watermark_.horizontalAlignment,
                            watermark_.verticalAlignment,
                            watermark_.colour,
                            watermark_.font};
    value = {};
    value.field_type = FT_WATERMARK;
    value.pWatermark = &caption;
    if (const HRESULT hr = fields_->SetFieldByName(Name(u"Signature Watermark"), &value); FAILED(hr))
        return hr;

    FIELD_OBJSTATES states{Text(objectStates_.verifiedText), Text(objectStates_.unsignedText),
                           Text(objectStates_.invalidText), objectStates_.font};
    value = {};
    value.field_type = FT_OBJSTATES;
    value.pStates = &states;
    if (const HRESULT hr = fields_->SetFieldByName(Name(u"Object States data"), &value); FAILED(hr))
        return hr;

    RAW_SIGNDATA history{};
    if (const HRESULT hr = events_.SaveToRecord(&history); FAILED(hr))
        return hr;
    value = {};
    value.field_type = FT_LPBYTE;
    value.lpBuffer = history.lpData;
    value.data_size = history.dwSize;
    const HRESULT hr = fields_->SetFieldByName(Name(u"Signature Events data"), &value);
    // SaveToRecord handed over task memory that this method owns. The result of the set call is
    // held in `hr` so that the buffer is freed whether or not the call succeeded.
    CoTaskMemFree(history.lpData);
    return hr;
}

} // namespace corvane::services
