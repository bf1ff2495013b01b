// The bounded memory cursor and the archive's forms over it.
#include "corvane/mfc/mem_buffer.h"

#include "corvane/base/little_endian.h"
#include "corvane/mfc/archive_forms.h"

#include <cstring>

using namespace corvane::mfc;

namespace {

// Moves bytes between a block that the caller supplies and its variables, through one cursor,
// position_, that advances only when a transfer succeeds. Attach has to come first, since it sets
// the block and its size and puts the cursor at the start. Word and dword calls go through ReadLE
// and WriteLE down to the bounds-checked Read and Write. Counts and text lengths take their layout
// from the archive_forms functions: writers send a finished form through WriteForm, while readers
// pass the Taker lambda, which pulls bytes from the buffer as the form asks for them. That lambda
// holds the buffer by reference and must not outlive it.
auto Taker(CMemBuffer& buffer) {
    return [&buffer](void* into, UINT count) { return buffer.Read(into, count); };
}

BOOL WriteForm(CMemBuffer& buffer, const Form& form) {
    return buffer.Write(form.bytes, form.size);
}

} // namespace

// The block is neither copied nor cleared here, so it has to stay valid while the cursor is in
// use. A null block gets size 0 whatever size was passed.
void CMemBuffer::Attach(void* buffer, DWORD size) {
    buffer_ = static_cast<BYTE*>(buffer);
    readable_ = buffer_;
    size_ = buffer ? size : 0;
    position_ = 0;
}

void CMemBuffer::Attach(const void* buffer, DWORD size) {
    // With no writable pointer, Write fails on a block attached as const, while Read works through
    // readable_.
    buffer_ = nullptr;
    readable_ = static_cast<const BYTE*>(buffer);
    size_ = buffer ? size : 0;
    position_ = 0;
}

BOOL CMemBuffer::Read(void* destination, DWORD length) {
    // Comparing length with what remains, instead of adding it to position_, keeps a huge length
    // from wrapping round. A zero length also fails, which is why the callers below treat empty
    // texts and names apart.
    if (!readable_ || !destination || length == 0 || length > GetRemaining())
        return FALSE;
    std::memcpy(destination, readable_ + position_, length);
    position_ += length;
    return TRUE;
}

BOOL CMemBuffer::Write(const void* source, DWORD length) {
    if (!buffer_ || !source || length == 0 || length > GetRemaining())
        return FALSE;
    std::memcpy(buffer_ + position_, source, length);
    position_ += length;
    return TRUE;
}

// Unlike Read and Write, a zero length succeeds here.
BOOL CMemBuffer::Skip(DWORD length) {
    if (length > GetRemaining())
        return FALSE;
    position_ += length;
    return TRUE;
}

template <class T> BOOL CMemBuffer::ReadLE(T* value) {
    BYTE bytes[sizeof(T)];
    // Read either fills all the bytes or moves nothing, so on failure *value keeps its old
    // content.
    if (!value || !Read(bytes, sizeof(T)))
        return FALSE;
    *value = corvane::loadLittleEndian<T>(bytes);
    return TRUE;
}

template <class T> BOOL CMemBuffer::WriteLE(T value) {
    BYTE bytes[sizeof(T)];
    corvane::storeLittleEndian(bytes, value);
    return Write(bytes, sizeof(T));
}

BOOL CMemBuffer::ReadDword(DWORD* value) {
    return ReadLE(value);
}

BOOL CMemBuffer::WriteDword(DWORD value) {
    return WriteLE(value);
}

BOOL CMemBuffer::ReadWord(WORD* value) {
    return ReadLE(value);
}

BOOL CMemBuffer::WriteWord(WORD value) {
    return WriteLE(value);
}

// Measured from the same CountForm that WriteCount stores, so a block sized with this matches what
// is written.
DWORD CountSize(DWORD count) {
    return CountForm(count).size;
}

BOOL WriteCount(CMemBuffer& buffer, DWORD count) {
    return WriteForm(buffer, CountForm(count));
}

BOOL ReadCount(CMemBuffer& buffer, DWORD* count) {
    const std::optional<DWORD> read = ReadCountForm(Taker(buffer));
    if (!read || !count)
        return FALSE;
    *count = *read;
    return TRUE;
}

DWORD PackedStringSize(std::string_view text) {
    return DWORD(PackedTextSize(DWORD(text.size())));
}

BOOL WritePackedString(CMemBuffer& buffer, std::string_view text) {
    if (!WriteForm(buffer, TextLengthForm(DWORD(text.size()))))
        return FALSE;
    // The length alone stands for an empty text; Write would report a zero length as a failure.
    return text.empty() || buffer.Write(text.data(), DWORD(text.size()));
}

BOOL ReadPackedString(CMemBuffer& buffer, std::string* text) {
    const std::optional<TextLength> length = ReadTextBytesForm(Taker(buffer));
    // The room is checked before the string is built, so a corrupt length cannot cause a huge
    // allocation. The length is used as a byte count, for wide text too.
    if (!text || !length || !buffer.HasRoom(length->length))
        return FALSE;
    std::string bytes(length->length, '\0');
    if (length->length && !buffer.Read(bytes.data(), length->length))
        return FALSE;
    *text = length->wide ? WideTextToAnsi(bytes) : std::move(bytes);
    return TRUE;
}

DWORD ClassHeaderSize(std::string_view name) {
    // Tag, schema and name length take two bytes each, so 'CSignID' needs 6 + 7 = 13. This is the
    // size of a new class's header; a tag for a known class takes just its two bytes.
    return 6 + DWORD(name.size());
}

BOOL WriteClassHeader(CMemBuffer& buffer, std::string_view name, WORD schema, WORD tag) {
    if (!buffer.WriteWord(tag))
        return FALSE;
    if (tag != kNewClassTag)
        return TRUE;
    return buffer.WriteWord(schema) && buffer.WriteWord(WORD(name.size())) &&
           (name.empty() || buffer.Write(name.data(), DWORD(name.size())));
}

// Only a new-class tag is followed by schema and name, so for another tag *schema stays as it was.
// It is also left alone when the name differs, and by then the cursor is past the name.
ClassHeaderRead ReadClassHeader(CMemBuffer& buffer, std::string_view expected, WORD* schema) {
    const std::optional<ClassTag> tag = ReadClassTagForm(Taker(buffer));
    if (!tag)
        return ClassHeaderRead::kShort;
    if (!tag->isNew)
        return ClassHeaderRead::kRead;
    WORD storedSchema = 0;
    WORD nameLength = 0;
    if (!buffer.ReadWord(&storedSchema) || !buffer.ReadWord(&nameLength) || !buffer.HasRoom(nameLength))
        return ClassHeaderRead::kShort;
    std::string name(nameLength, '\0');
    if (nameLength && !buffer.Read(name.data(), nameLength))
        return ClassHeaderRead::kShort;
    if (name != expected)
        return ClassHeaderRead::kOtherClass;
    if (schema)
        *schema = storedSchema;
    return ClassHeaderRead::kRead;
}
