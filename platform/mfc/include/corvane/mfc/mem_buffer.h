// CMemBuffer: a cursor over a caller's bytes that never reads or writes past them, and the archive's
// forms (counts, packed texts, class headers) over it, for records that are written and read without an
// archive. The forms are the archive's own (archive_forms.h), so both produce and accept the same bytes.
#pragma once

#include "corvane/base/types.h"

#include <string>
#include <string_view>

class CMemBuffer {
public:
    CMemBuffer() = default;
    virtual ~CMemBuffer() = default;

    // Position 0. A cursor attached to constant bytes refuses to write.
    void Attach(void* buffer, DWORD size);
    void Attach(const void* buffer, DWORD size);

    // Copy `length` bytes at the position and advance it. 0, with nothing copied, without a buffer, with
    // a null pointer, for a length of 0, or when fewer than `length` bytes remain.
    BOOL Read(void* destination, DWORD length);
    BOOL Write(const void* source, DWORD length);
    // Moves past `length` bytes without reading them; 0 when fewer remain.
    BOOL Skip(DWORD length);
    BOOL HasRoom(ULONGLONG length) const { return length <= GetRemaining(); }
    DWORD GetPosition() const { return position_; }
    DWORD GetRemaining() const { return size_ - position_; }

    BOOL ReadDword(DWORD* value);
    BOOL WriteDword(DWORD value);
    BOOL ReadWord(WORD* value);
    BOOL WriteWord(WORD value);

private:
    template <class T> BOOL ReadLE(T* value);
    template <class T> BOOL WriteLE(T value);

    BYTE* buffer_ = nullptr;
    const BYTE* readable_ = nullptr;
    DWORD size_ = 0;
    DWORD position_ = 0;
};

// Counts: one WORD below 0xFFFF, else WORD 0xFFFF and a DWORD.
DWORD CountSize(DWORD count);
BOOL WriteCount(CMemBuffer& buffer, DWORD count);
BOOL ReadCount(CMemBuffer& buffer, DWORD* count);

// Packed texts: the length in its 1-, 3- or 7-byte form, then the bytes.
DWORD PackedStringSize(std::string_view text);
BOOL WritePackedString(CMemBuffer& buffer, std::string_view text);
// A text in either form; the wide form (UTF-16LE) is turned into ANSI as the archive reads it. 0 when
// the bytes that the length names are not all there; nothing is allocated before that is known.
BOOL ReadPackedString(CMemBuffer& buffer, std::string* text);

// Class headers. Writing: the WORD tag; for the new-class tag 0xFFFF the WORD schema, the WORD name
// length and the name follow. Every header is 6 + name length bytes in its new-class form.
DWORD ClassHeaderSize(std::string_view name);
BOOL WriteClassHeader(CMemBuffer& buffer, std::string_view name, WORD schema, WORD tag);
enum class ClassHeaderRead { kRead, kOtherClass, kShort };
// A new-class header must name `expected` exactly (bytes, case-sensitive); its schema goes to *schema
// when given. Any other tag stands for a class already seen and is taken as it is (*schema untouched).
ClassHeaderRead ReadClassHeader(CMemBuffer& buffer, std::string_view expected, WORD* schema = nullptr);
