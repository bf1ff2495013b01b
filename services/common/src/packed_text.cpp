// Packed-length texts of the private-key file, through the archive's own forms.
#include "corvane/services/common/packed_text.h"

#include "corvane/mfc/archive_forms.h"

#include <new>
#include <string_view>

namespace {

// A null text is packed just as an empty one is.
std::string_view TextOrEmpty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// The reader holds the buffer by reference, so it must not outlive the buffer.
auto Taker(CMemBuffer& buffer) {
    return [&buffer](void* into, UINT count) { return buffer.Read(into, count) != FALSE; };
}

} // namespace

DWORD PackedStringSize(const char* text) {
    return PackedStringSize(TextOrEmpty(text));
}

BOOL WritePackedString(CMemBuffer& buffer, const char* text) {
    return WritePackedString(buffer, TextOrEmpty(text));
}

// A wide text is reported as kWidePackedMarker in place of its length, so a caller must compare
// with the marker before using the value as a length.
BOOL ReadPackedLength(CMemBuffer& buffer, DWORD* len) {
    const auto length = corvane::mfc::ReadTextLengthForm(Taker(buffer), true);
    if (!len || !length)
        return FALSE;
    *len = length->wide ? kWidePackedMarker : length->length;
    return TRUE;
}

BOOL ReadPackedString(CMemBuffer& buffer, char** text) {
    const auto length = corvane::mfc::ReadTextBytesForm(Taker(buffer));
    // The length comes from the data, so it is held against the bytes left before anything of that
    // size is allocated.
    if (!text || !length || !buffer.HasRoom(length->length))
        return FALSE;
    // One byte more for the terminating zero; the caller frees the text with delete[].
    char* copy = new (std::nothrow) char[size_t(length->length) + 1];
    if (!copy)
        return FALSE;
    if (length->length > 0 && !buffer.Read(copy, length->length)) {
        delete[] copy;
        return FALSE;
    }
    copy[length->length] = '\0';
    *text = copy;
    return TRUE;
}
