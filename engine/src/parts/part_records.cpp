// Bounded values of part records and the enciphered items.
#include "corvane/engine/part_records.h"

#include "corvane/com/memory.h"
#include "corvane/engine/string_ids.h"

#include <cstring>

namespace corvane::engine {

namespace {

using corvane::TaskBlocks;

// Makes sure `bytes` more bytes are there before anything is allocated for them.
void RequireRemaining(CArchive& ar, ULONGLONG bytes) {
    // A run that ends exactly at the end of the archive passes. A damaged count of 0xFFFFFFFF
    // bytes is refused here instead of asking for 4 GB.
    if (bytes > ar.GetRemaining())
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

// The items that reach the cipher: empty byte items carry nothing and are left out of the call.
std::vector<size_t> CipheredItems(std::span<const PlainItem> items) {
    std::vector<size_t> ciphered;
    // An empty text counts because its NUL is still enciphered. An empty text, an empty byte item
    // and a byte item of three bytes give the indexes 0 and 2. They come out ascending, which
    // WriteEncipheredItems relies on when it pairs the results with the items.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == PlainItem::Kind::Text || !items[i].bytes.empty())
            ciphered.push_back(i);
    }
    return ciphered;
}

} // namespace

// Turns an archive exception about the class header into an error in `context` and FALSE, so
// callers can simply return. `schema` is set only when loading.
BOOL SerializePartClass(CArchive& ar, const CRuntimeClass* partClass, CSecurityContext& context,
                        UINT* schema) {
    try {
        if (ar.IsStoring()) {
            ar.WriteClass(partClass);
        } else {
            UINT stored = 0;
            ar.ReadClass(partClass, &stored);
            if (schema)
                *schema = stored;
        }
        return TRUE;
    } catch (const CException&) {
        context.SetError(int(ids::kInvalidClassName));
        return FALSE;
    }
}

void SetRecordFailure(CArchive& ar, CSecurityContext& context) {
    // The first error stays: a more exact one set inside the record is not replaced by the general
    // one.
    if (context.GetError() == 0)
        context.SetError(int(ar.IsLoading() ? ids::kFileNotReadable : ids::kCantWriteData));
}

void WriteWordArray(CArchive& ar, const std::vector<WORD>& words) {
    ar.WriteCount(DWORD(words.size()));
    for (const WORD word : words)
        ar << word;
}

void ReadWordArray(CArchive& ar, std::vector<WORD>& words) {
    const DWORD count = ar.ReadCount();
    // Two bytes a word, multiplied in 64 bits: in 32 bits a count of 0x80000001 would wrap to 2
    // and pass.
    RequireRemaining(ar, ULONGLONG(count) * 2);
    std::vector<WORD> read(count);
    for (WORD& word : read)
        ar >> word;
    // `words` changes only after the whole array was read.
    words = std::move(read);
}

// Writes no count. The caller stores the length itself beforehand, as SerializePrivateKey does,
// and hands it to ReadByteRun.
void WriteByteRun(CArchive& ar, const std::vector<BYTE>& bytes) {
    if (!bytes.empty())
        ar.Write(bytes.data(), UINT(bytes.size()));
}

std::vector<BYTE> ReadByteRun(CArchive& ar, DWORD count) {
    RequireRemaining(ar, count);
    std::vector<BYTE> bytes(count);
    if (count)
        ar.Read(bytes.data(), count);
    return bytes;
}

// The five LONG fields go out as DWORDs, which keeps negative values: a height of -12 is stored as
// 0xFFFFFFF4. With the eight single-byte fields that makes 28 bytes before the face name.
void WriteLogFont(CArchive& ar, const LOGFONT& font) {
    ar << DWORD(font.lfHeight) << DWORD(font.lfWidth) << DWORD(font.lfEscapement) << DWORD(font.lfOrientation)
       << DWORD(font.lfWeight) << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet
       << font.lfOutPrecision << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
    // The whole array is written, not just the characters up to the NUL, so the record has a fixed
    // size.
    ar.Write(font.lfFaceName, sizeof font.lfFaceName);
}

// Must read the fields in the order WriteLogFont writes them. `font` is assigned at the end, so an
// exception leaves it unchanged.
void ReadLogFont(CArchive& ar, LOGFONT& font) {
    LOGFONT read{};
    ar >> read.lfHeight >> read.lfWidth >> read.lfEscapement >> read.lfOrientation >> read.lfWeight >>
        read.lfItalic >> read.lfUnderline >> read.lfStrikeOut >> read.lfCharSet >> read.lfOutPrecision >>
        read.lfClipPrecision >> read.lfQuality >> read.lfPitchAndFamily;
    ar.Read(read.lfFaceName, sizeof read.lfFaceName);
    font = read;
}

void WriteObjectList(CArchive& ar, std::span<CObject* const> items) {
    ar.WriteCount(DWORD(items.size()));
    for (CObject* item : items)
        ar.WriteObject(item);
}

// The returned pointers own the items, so those already read are released if a later one throws.
std::vector<std::unique_ptr<CObject>> ReadObjectList(CArchive& ar, const CRuntimeClass* itemClass) {
    const DWORD count = ar.ReadCount();
    // Every item takes at least its two-byte class header.
    RequireRemaining(ar, ULONGLONG(count) * 2);
    // Memory grows with the items actually read, never with the count alone.
    std::vector<std::unique_ptr<CObject>> items;
    for (DWORD i = 0; i < count; ++i)
        items.push_back(ar.ReadObject(itemClass));
    return items;
}

// Holds the characters without a NUL. WriteEncipheredItems adds it for the cipher, and the stored
// plain length leaves it out.
PlainItem PlainItem::Text(const CString& text) {
    const std::string& chars = text.str();
    return {Kind::Text, std::vector<BYTE>(chars.begin(), chars.end())};
}

// Null data or a size of 0 gives an empty item, which is stored as two zero lengths.
PlainItem PlainItem::Bytes(const BYTE* data, DWORD size) {
    return {Kind::Bytes, data && size ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>()};
}

CString PlainItem::AsText() const {
    if (bytes.empty()) // an empty text has no bytes at all, not even its NUL
        return CString();
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    // Ends at the first NUL, or at the last byte if there is none, so deciphered noise cannot lead
    // past the buffer.
    return CString(std::string_view(chars, strnlen(chars, bytes.size())));
}

// Writes a plain length, an enciphered length and the enciphered bytes for each item. All
// encryption is done before the first write, so when it fails the archive has received nothing of
// these items.
BOOL WriteEncipheredItems(CArchive& ar, CSecurityContext& context, std::span<const PlainItem> items) {
    ISecurity* security = nullptr;
    if (!context.GetSecurity(&security))
        return FALSE;
    const std::vector<size_t> ciphered = CipheredItems(items);
    std::vector<std::vector<BYTE>> plaintexts;
    for (const size_t i : ciphered) {
        plaintexts.push_back(items[i].bytes);
        // The NUL goes into the copy alone; the item's own size, stored below as the plain length,
        // stays without it.
        if (items[i].kind == PlainItem::Kind::Text)
            plaintexts.back().push_back(0);
    }
    TaskBlocks enciphered(ciphered.size());
    if (!ciphered.empty()) {
        // The pointers are gathered only when all plaintexts are finished, because adding a NUL
        // can move a buffer.
        std::vector<BYTE*> inputs;
        std::vector<ULONG> lengths;
        for (auto& plaintext : plaintexts) {
            inputs.push_back(plaintext.data());
            lengths.push_back(ULONG(plaintext.size()));
        }
        if (FAILED(security->EncryptData(nullptr, nullptr, 0, ULONG(ciphered.size()), inputs.data(),
                                         lengths.data(), enciphered.blocks.data(),
                                         enciphered.sizes.data()))) {
            context.SetError(int(ids::kCantEncryptData));
            return FALSE;
        }
    }
    // `next` runs through the ciphered indexes in step with the items; an item that is not among
    // them gets an enciphered length of 0 and no bytes.
    size_t next = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        ar << DWORD(items[i].bytes.size());
        if (next < ciphered.size() && ciphered[next] == i) {
            ar << DWORD(enciphered.sizes[next]);
            ar.Write(enciphered.blocks[next], enciphered.sizes[next]);
            ++next;
        } else {
            ar << DWORD(0);
        }
    }
    return TRUE;
}

// `kinds` must name the items in the order they were written. `items` is replaced only when all of
// them were read and deciphered; on FALSE it keeps its old content.
BOOL ReadEncipheredItems(CArchive& ar, CSecurityContext& context, std::span<const PlainItem::Kind> kinds,
                         std::vector<PlainItem>& items) {
    std::vector<PlainItem> read;
    for (const PlainItem::Kind kind : kinds) {
        DWORD plainLength = 0;
        DWORD encipheredLength = 0;
        ar >> plainLength >> encipheredLength;
        // The stored lengths must describe the same bytes: a text carries its NUL as well.
        const ULONGLONG expected = ULONGLONG(plainLength) + (kind == PlainItem::Kind::Text ? 1 : 0);
        // A text of plain length 5 needs an enciphered length of 6, while a byte item needs equal
        // lengths. The sum is made in 64 bits, so a plain length of 0xFFFFFFFF does not wrap to 0.
        if (encipheredLength > ar.GetRemaining() || encipheredLength != expected) {
            context.SetError(int(ids::kFileNotReadable));
            return FALSE;
        }
        read.push_back({kind, ReadByteRun(ar, encipheredLength)});
    }
    ISecurity* security = nullptr;
    if (!context.GetSecurity(&security))
        return FALSE;
    std::vector<size_t> ciphered;
    std::vector<BYTE*> inputs;
    std::vector<ULONG> lengths;
    // Leaves out the same items as CipheredItems did when writing: a text has at least its NUL
    // here, so only byte items can be empty. `read` no longer grows, so the pointers taken stay
    // valid.
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i].bytes.empty())
            continue;
        ciphered.push_back(i);
        inputs.push_back(read[i].bytes.data());
        lengths.push_back(ULONG(read[i].bytes.size()));
    }
    TaskBlocks deciphered(ciphered.size());
    if (!ciphered.empty() &&
        (FAILED(security->DecryptData(nullptr, nullptr, 0, ULONG(ciphered.size()), inputs.data(),
                                      lengths.data(), deciphered.blocks.data(), deciphered.sizes.data())))) {
        context.SetError(int(ids::kCantDecryptData));
        return FALSE;
    }
    for (size_t n = 0; n < ciphered.size(); ++n) {
        PlainItem& item = read[ciphered[n]];
        // The copy below uses the item's own size, so a block of any other size must be refused
        // first.
        if (deciphered.sizes[n] != item.bytes.size()) {
            context.SetError(int(ids::kCantDecryptData));
            return FALSE;
        }
        std::memcpy(item.bytes.data(), deciphered.blocks[n], item.bytes.size());
        // Drops the NUL again, so the item looks as PlainItem::Text made it.
        if (item.kind == PlainItem::Kind::Text)
            item = PlainItem::Text(item.AsText());
    }
    items = std::move(read);
    return TRUE;
}

} // namespace corvane::engine
