// A cursor over a caller's buffer that never reads or writes past its end, and texts with their length
// in the packed form of the archive format: one byte up to 254, 0xFF and a 16-bit word up to 65533, else
// 0xFF, the word 0xFFFF and a 32-bit length. On reading, the word 0xFFFE after 0xFF marks a wide text: a
// second packed length follows, counting two bytes per character.
#pragma once

#include "corvane/base/types.h"

class CMemBuffer {
public:
    void Attach(void* buffer, DWORD size);
    // Copy `len` bytes at the position and advance it; 0, with nothing copied, for no buffer, a null
    // pointer, a length of 0 or fewer than `len` bytes left.
    BOOL Read(void* dst, DWORD len);
    BOOL Write(const void* src, DWORD len);
    // Little-endian integers, under the same rules.
    BOOL ReadWord(WORD* value);
    BOOL ReadDword(DWORD* value);
    BOOL WriteWord(WORD value);
    BOOL WriteDword(DWORD value);
    BOOL HasRoom(DWORD n) const { return size - position >= n; }
    DWORD Remaining() const { return size - position; }

private:
    BYTE* buffer = nullptr;
    DWORD size = 0;
    DWORD position = 0;
};

// The length value ReadPackedLength gives for the wide marker.
inline constexpr DWORD kWidePackedMarker = 0xFFFFFFFF;

// Bytes WritePackedString writes (a null text counts as empty).
DWORD PackedStringSize(const char* text);
BOOL WritePackedString(CMemBuffer& buffer, const char* text);
BOOL ReadPackedLength(CMemBuffer& buffer, DWORD* len);
// A new heap text (delete[] by the caller) of the stored bytes and one NUL. The byte count, doubled for
// a wide text, is checked against what is left before anything is allocated.
BOOL ReadPackedString(CMemBuffer& buffer, char** text);
