// The private-key file's texts over the bounded memory cursor: the archive's packed length form (one
// byte up to 254, 0xFF and a 16-bit word up to 65533, else 0xFF, the word 0xFFFF and a 32-bit length),
// with the text's stored bytes handed out as they stand. On reading, the word 0xFFFE after 0xFF marks a
// wide text: a second packed length follows, counting two bytes per character.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/mem_buffer.h"

// The length value ReadPackedLength gives for the wide marker.
inline constexpr DWORD kWidePackedMarker = 0xFFFFFFFF;

// Bytes WritePackedString writes (a null text counts as empty).
DWORD PackedStringSize(const char* text);
BOOL WritePackedString(CMemBuffer& buffer, const char* text);
BOOL ReadPackedLength(CMemBuffer& buffer, DWORD* len);
// A new heap text (delete[] by the caller) of the stored bytes and one NUL. The byte count, doubled for
// a wide text, is checked against what is left before anything is allocated.
BOOL ReadPackedString(CMemBuffer& buffer, char** text);
