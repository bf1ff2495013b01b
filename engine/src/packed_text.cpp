// The bounded memory cursor and packed-length texts.
#include "corvane/engine/packed_text.h"

#include <cstring>
#include <new>

namespace {

// A length takes one byte up to 254. 0xFF announces a word, and the word values 0xFFFE and 0xFFFF
// are reserved as markers, so the largest length a word can carry is 0xFFFD.
constexpr BYTE kLongerLength = 0xFF;
constexpr WORD kWideMarker = 0xFFFE;
constexpr WORD kDwordLength = 0xFFFF;
constexpr DWORD kLargestByteLength = 254;
constexpr DWORD kLargestWordLength = 0xFFFD;

bool WriteByte(CMemBuffer& buffer, BYTE value) {
    return buffer.Write(&value, 1);
}

} // namespace

// Keeps the address without copying, so the memory must outlive its use through the cursor.
// Attaching again starts at position 0.
void CMemBuffer::Attach(void* data, DWORD length) {
    buffer = static_cast<BYTE*>(data);
    size = length;
    position = 0;
}

BOOL CMemBuffer::Read(void* dst, DWORD len) {
    // A refused read moves nothing, so the position is unchanged after FALSE. A length of 0 counts
    // as a failure, which callers with empty data must allow for.
    if (!buffer || !dst || len == 0 || !HasRoom(len))
        return FALSE;
    std::memcpy(dst, buffer + position, len);
    position += len;
    return TRUE;
}

BOOL CMemBuffer::Write(const void* src, DWORD len) {
    if (!buffer || !src || len == 0 || !HasRoom(len))
        return FALSE;
    std::memcpy(buffer + position, src, len);
    position += len;
    return TRUE;
}

BOOL CMemBuffer::ReadWord(WORD* value) {
    // Put together byte by byte, low byte first, so alignment and the machine's byte order do not
    // matter: 34 12 reads as 0x1234.
    BYTE bytes[2];
    if (!value || !Read(bytes, 2))
        return FALSE;
    *value = WORD(bytes[0] | bytes[1] << 8);
    return TRUE;
}

BOOL CMemBuffer::ReadDword(DWORD* value) {
    BYTE bytes[4];
    if (!value || !Read(bytes, 4))
        return FALSE;
    *value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return TRUE;
}

BOOL CMemBuffer::WriteWord(WORD value) {
    const BYTE bytes[2] = {BYTE(value), BYTE(value >> 8)};
    return Write(bytes, 2);
}

BOOL CMemBuffer::WriteDword(DWORD value) {
    const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return Write(bytes, 4);
}

// Must match what WritePackedString writes, or a buffer sized by it will not fit: 254 characters
// need 255 bytes, 255 need 258, and 65534 need 65541. The terminating NUL is not counted.
DWORD PackedStringSize(const char* text) {
    const DWORD length = text ? DWORD(std::strlen(text)) : 0;
    if (length <= kLargestByteLength)
        return length + 1;
    return length + (length <= kLargestWordLength ? 3 : 7);
}

BOOL WritePackedString(CMemBuffer& buffer, const char* text) {
    const DWORD length = text ? DWORD(std::strlen(text)) : 0;
    bool written;
    if (length <= kLargestByteLength)
        written = WriteByte(buffer, BYTE(length));
    else if (length <= kLargestWordLength)
        written = WriteByte(buffer, kLongerLength) && buffer.WriteWord(WORD(length));
    else
        written =
            WriteByte(buffer, kLongerLength) && buffer.WriteWord(kDwordLength) && buffer.WriteDword(length);
    // An empty text is its length alone: a write of no bytes fails.
    return written && (length == 0 || buffer.Write(text, length));
}

BOOL ReadPackedLength(CMemBuffer& buffer, DWORD* len) {
    BYTE first = 0;
    if (!len || !buffer.Read(&first, 1))
        return FALSE;
    if (first != kLongerLength) {
        *len = first;
        return TRUE;
    }
    WORD word = 0;
    if (!buffer.ReadWord(&word))
        return FALSE;
    // The wide marker is passed on as kWidePackedMarker and is no length; the real character count
    // follows as another packed length that the caller must read.
    if (word == kWideMarker) {
        *len = kWidePackedMarker;
        return TRUE;
    }
    if (word != kDwordLength) {
        *len = word;
        return TRUE;
    }
    return buffer.ReadDword(len);
}

// On success the caller owns a new[] copy with a NUL added. On failure *text is untouched, but the
// cursor may already stand past the length.
BOOL ReadPackedString(CMemBuffer& buffer, char** text) {
    DWORD length = 0;
    if (!text || !ReadPackedLength(buffer, &length))
        return FALSE;
    // A wide text counts two bytes a character; doubled in 64 bits, so a huge count cannot wrap to a
    // small one.
    ULONGLONG count = length;
    if (length == kWidePackedMarker) {
        if (!ReadPackedLength(buffer, &length))
            return FALSE;
        count = ULONGLONG(length) * 2;
    }
    // Checked before the allocation, so a damaged length cannot ask for more memory than the
    // buffer has bytes left.
    if (count > buffer.Remaining())
        return FALSE;
    char* copy = new (std::nothrow) char[size_t(count) + 1];
    if (!copy)
        return FALSE;
    // An empty text skips the read, which would fail for zero bytes, and becomes just the NUL.
    if (count > 0 && !buffer.Read(copy, DWORD(count))) {
        delete[] copy;
        return FALSE;
    }
    copy[count] = '\0';
    *text = copy;
    return TRUE;
}
