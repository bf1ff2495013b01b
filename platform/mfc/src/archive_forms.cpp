// The archive's byte forms.
#include "corvane/mfc/archive_forms.h"

#include "corvane/base/text.h"

namespace corvane::mfc {

namespace {

// Appends `value` little-endian.
template <class T> void Put(Form& form, T value) {
    // The type of the value decides how many bytes are added, so callers cast to the width the
    // form needs.
    storeLittleEndian(form.bytes + form.size, value);
    form.size += sizeof(T);
}

} // namespace

Form CountForm(DWORD count) {
    Form form{{}, 0};
    // A count equal to kLongCount also takes the long form, because written alone it would look
    // like the marker.
    if (count < kLongCount) {
        Put(form, WORD(count));
        return form;
    }
    Put(form, kLongCount);
    Put(form, count);
    return form;
}

Form TextLengthForm(DWORD length) {
    Form form{{}, 0};
    // Each marker value is left out of the shorter form's range, so a length of exactly
    // kLongerText moves on to the next form.
    if (length < kLongerText) {
        Put(form, BYTE(length));
    } else if (length < kWideText) {
        Put(form, kLongerText);
        Put(form, WORD(length));
    } else {
        Put(form, kLongerText);
        Put(form, kLongestText);
        Put(form, length);
    }
    return form;
}

Form ClassReferenceForm(DWORD number) {
    Form form{{}, 0};
    if (number < kBigTag) {
        Put(form, WORD(kClassTag | number));
        return form;
    }
    Put(form, kBigTag);
    Put(form, DWORD(kBigClassTag | number));
    return form;
}

ULONGLONG PackedTextSize(DWORD length) {
    // Widened before the addition, so a length near the DWORD limit does not wrap to a small size.
    return ULONGLONG(length) + TextLengthForm(length).size;
}

std::string WideTextToAnsi(std::string_view bytes) {
    // An odd last byte is dropped: 7 bytes give three units.
    std::u16string utf16(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < utf16.size(); ++i)
        utf16[i] = char16_t(loadWord(reinterpret_cast<const BYTE*>(bytes.data()) + 2 * i));
    return corvane::wideToAnsi(utf16);
}

} // namespace corvane::mfc
