// The part records of the signature data object.
#include "signature_records.h"

#include "corvane/base/text.h"
#include "corvane/mfc/archive_forms.h"
#include "corvane/services/results.h"
#include "record_items.h"

#include <cstring>

namespace corvane::services {

namespace {

// WritePartHeader puts this schema into the class header of each part record, while ReadPartHeader
// passes on the class name alone and not this number.
constexpr WORD kPartSchema = 1;
// Stands as a packed string ahead of the piece signatures. CCryptData::LoadFromRecord compares it
// exactly and answers other text with E_OUTOFMEMORY, so a changed tag would make existing records
// without a whole-text signature unreadable.
constexpr char kHashListTag[] = "CSignHashList";
// The piece signatures' class in the CCryptData record: the record's own class took number 1.
constexpr DWORD kHashClassNumber = 2;

// The records hold ANSI text, so a character outside the code page does not survive a save
// followed by a load.
std::string Ansi(const std::u16string& wide) {
    return wideToAnsi(wide);
}

std::u16string Wide(const std::string& ansi) {
    return ansiToWide(ansi);
}

// The class header of a part in its new-class form; 0x80400205 when it names another class.
HRESULT ReadPartHeader(CMemBuffer& buffer, const char* name) {
    // A header that names another class keeps a result of its own, so a caller can tell a record
    // of the wrong kind from a truncated one, which leaves the switch and ends in E_OUTOFMEMORY.
    switch (ReadClassHeader(buffer, name)) {
    case ClassHeaderRead::kRead:
        return S_OK;
    case ClassHeaderRead::kOtherClass:
        return AMBR_E_WRONG_CLASS;
    case ClassHeaderRead::kShort:
        break;
    }
    return E_OUTOFMEMORY;
}

BOOL WritePartHeader(CMemBuffer& buffer, const char* name) {
    return WriteClassHeader(buffer, name, kPartSchema, mfc::kNewClassTag);
}

// Reads what `read` reads from the record, after the part's class header and the Security object's check.
template <class Read> HRESULT LoadPart(const RAW_SIGNDATA* in, const char* name, Read&& read) {
    // The cursor is bound to the record first, then the header is checked, and only then does
    // `read` run. The callbacks should collect into locals and assign members last, because
    // nothing here restores a part after a failed read.
    CMemBuffer buffer;
    if (const HRESULT hr = AttachRecord(buffer, in); FAILED(hr))
        return hr;
    if (const HRESULT hr = ReadPartHeader(buffer, name); FAILED(hr))
        return hr;
    return read(buffer);
}

// The 60 bytes go out raw with no length before them, so ReadLogFont has to ask for the same fixed
// size.
BOOL WriteLogFont(CMemBuffer& buffer, const std::array<BYTE, 60>& font) {
    return buffer.Write(font.data(), DWORD(font.size()));
}

BOOL ReadLogFont(CMemBuffer& buffer, std::array<BYTE, 60>& font) {
    return buffer.Read(font.data(), DWORD(font.size()));
}

// A caption line whose text item is enciphered by a call of its own.
HRESULT WriteCaptionLine(CMemBuffer& buffer, ISecurity* security, const CaptionLineRecord& line) {
    // Enciphering comes before the first write, so a failing Security object returns its own
    // result with no byte of this line in the buffer. Running out of room gives E_OUTOFMEMORY
    // instead.
    CipherItem text = CipherItem::Text(line.text);
    if (const HRESULT hr = EncipherItems(security, {&text, 1}); FAILED(hr))
        return hr;
    if (!WriteCipherItem(buffer, text))
        return E_OUTOFMEMORY;
    for (const DWORD value : line.values) {
        if (!buffer.WriteDword(value))
            return E_OUTOFMEMORY;
    }
    return WriteLogFont(buffer, line.font) ? S_OK : E_OUTOFMEMORY;
}

// Reads in the order WriteCaptionLine writes: text item, seven values, font. The text is
// deciphered once the whole line is there, and `line` is assigned last, so on failure the caller's
// line keeps what it held.
HRESULT ReadCaptionLine(CMemBuffer& buffer, ISecurity* security, CaptionLineRecord& line) {
    CipherItem text;
    if (!ReadCipherItem(buffer, true, text))
        return E_OUTOFMEMORY;
    CaptionLineRecord read;
    for (DWORD& value : read.values) {
        if (!buffer.ReadDword(&value))
            return E_OUTOFMEMORY;
    }
    if (!ReadLogFont(buffer, read.font))
        return E_OUTOFMEMORY;
    if (const HRESULT hr = DecipherItems(security, {&text, 1}); FAILED(hr))
        return hr;
    read.text = text.AsText();
    line = std::move(read);
    return S_OK;
}

// Has to equal what WriteCaptionLine writes: 9 bytes beside the text, seven DWORDs and the font.
// It counts the plain text, so it relies on the enciphered text having the same length. Five
// characters give 8 + 5 + 1 + 28 + 60 = 102 bytes.
DWORD CaptionLineSize(const std::string& text) {
    return 8 + DWORD(text.size()) + 1 + 7 * 4 + 60;
}

} // namespace

FIELD_FONT FieldFontFromLogFont(const std::array<BYTE, 60>& logFont) {
    FIELD_FONT font{};
    constexpr size_t kNumbers = 28;
    // Both font forms start with the same 28 bytes of numeric fields, so these are copied as they
    // are; only the face name behind them differs in width, 32 bytes against 32 UTF-16 units (28 +
    // 64 = 92).
    std::memcpy(&font, logFont.data(), kNumbers);
    const auto* face = reinterpret_cast<const char*>(logFont.data() + kNumbers);
    // A face name that fills all 32 bytes has no NUL, so strnlen stops at the field's end. The
    // rest of lfFaceName stays zero from the initialisation of `font`.
    const std::u16string wide = ansiToWide(std::string_view(face, strnlen(face, 32)));
    std::copy(wide.begin(), wide.end(), font.lfFaceName);
    return font;
}

std::array<BYTE, 60> LogFontFromFieldFont(const FIELD_FONT& font) {
    std::array<BYTE, 60> logFont{};
    constexpr size_t kNumbers = 28;
    std::memcpy(logFont.data(), &font, kNumbers);
    // The search is bounded to the 32 units of the field, and length() runs only when a NUL was
    // found there; a full field without one is taken whole.
    const std::u16string_view face(font.lfFaceName,
                                   std::char_traits<char16_t>::find(font.lfFaceName, 32, u'\0')
                                       ? std::char_traits<char16_t>::length(font.lfFaceName)
                                       : 32);
    const std::string ansi = wideToAnsi(face);
    // The ANSI form is cut to the 32 bytes of the field. A shorter name is padded with NULs
    // because `logFont` starts zeroed.
    std::memcpy(logFont.data() + kNumbers, ansi.data(), std::min<size_t>(ansi.size(), 32));
    return logFont;
}

// ---- CUserData: signer name and description enciphered together, the keys, the times, the moniker with
// its NUL, the X509-signer word.

HRESULT CUserData::SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const {
    if (!out)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    // Both texts go through one EncipherItems call, and LoadFromRecord deciphers them in one call
    // and in the same order. Splitting the call or swapping the items on one side only would break
    // the match.
    CipherItem texts[] = {CipherItem::Text(signerName), CipherItem::Text(description)};
    if (const HRESULT hr = EncipherItems(security, texts); FAILED(hr))
        return hr;
    // Has to agree with the writes below: the first 8 is the two length words, the second 8 the
    // two times, then the moniker's length, its characters and NUL, and the X509-signer word. A
    // new field needs its bytes added here as well.
    const ULONGLONG size = ClassHeaderSize("CUserData") + texts[0].RecordSize() + texts[1].RecordSize() + 8 +
                           publicKey.size() + passwordSignature.size() + 8 + 4 + monikerName.size() + 1 + 4;
    return WriteRecord(out, size, [&](CMemBuffer& buffer) {
        // Both lengths come before either run of bytes, so a key of 128 and a signature of 20
        // bytes take 8 + 148 = 156 bytes. The moniker's length word leaves out the NUL that is
        // written with it: "abc" stores 3 and then 4 bytes.
        return WritePartHeader(buffer, "CUserData") && WriteCipherItem(buffer, texts[0]) &&
               WriteCipherItem(buffer, texts[1]) && buffer.WriteDword(DWORD(publicKey.size())) &&
               buffer.WriteDword(DWORD(passwordSignature.size())) &&
               (publicKey.empty() || buffer.Write(publicKey.data(), DWORD(publicKey.size()))) &&
               (passwordSignature.empty() ||
                buffer.Write(passwordSignature.data(), DWORD(passwordSignature.size()))) &&
               buffer.WriteDword(created) && buffer.WriteDword(modified) &&
               buffer.WriteDword(DWORD(monikerName.size())) &&
               buffer.Write(monikerName.c_str(), DWORD(monikerName.size() + 1)) &&
               buffer.WriteDword(x509Signer);
    });
}

HRESULT CUserData::LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security) {
    if (!in)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    return LoadPart(in, "CUserData", [&](CMemBuffer& buffer) -> HRESULT {
        CipherItem texts[2];
        DWORD keyLength = 0;
        DWORD signatureLength = 0;
        // Everything is collected in a fresh object that replaces this one at the end, so a short
        // record or a failed decipher leaves the present values alone.
        CUserData read;
        // The two lengths are checked together against the bytes left before anything is allocated
        // for them. The sum is made in 64 bits, since two large DWORDs would wrap to a small
        // number and pass.
        if (!ReadCipherItem(buffer, true, texts[0]) || !ReadCipherItem(buffer, true, texts[1]) ||
            !buffer.ReadDword(&keyLength) || !buffer.ReadDword(&signatureLength) ||
            !buffer.HasRoom(ULONGLONG(keyLength) + signatureLength))
            return E_OUTOFMEMORY;
        read.publicKey.resize(keyLength);
        read.passwordSignature.resize(signatureLength);
        DWORD monikerLength = 0;
        if ((keyLength && !buffer.Read(read.publicKey.data(), keyLength)) ||
            (signatureLength && !buffer.Read(read.passwordSignature.data(), signatureLength)) ||
            !buffer.ReadDword(&read.created) || !buffer.ReadDword(&read.modified) ||
            !buffer.ReadDword(&monikerLength) || !buffer.HasRoom(ULONGLONG(monikerLength) + 1))
            return E_OUTOFMEMORY;
        // HasRoom has already covered the length and the NUL, so the read's result is not looked
        // at. Assigning from c_str() ends the name at its first NUL: a stored length of 4 over the
        // bytes a, b, NUL, c gives "ab".
        std::string moniker(size_t(monikerLength) + 1, '\0');
        buffer.Read(moniker.data(), monikerLength + 1);
        read.monikerName = moniker.c_str();
        // Older records end after the moniker.
        if (buffer.GetRemaining() >= 4)
            buffer.ReadDword(&read.x509Signer);
        if (const HRESULT hr = DecipherItems(security, texts); FAILED(hr))
            return hr;
        read.signerName = texts[0].AsText();
        read.description = texts[1].AsText();
        *this = std::move(read);
        return S_OK;
    });
}

// ---- CFontData: the face name and the font bytes enciphered together.

HRESULT CFontData::SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const {
    if (!out)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    // The face name is item 0 and the font bytes item 1; LoadFromRecord reads and deciphers them
    // in this order. Only the name passes through the ANSI code page.
    CipherItem items[] = {CipherItem::Text(Ansi(faceName)), CipherItem::Bytes(fontBytes)};
    if (const HRESULT hr = EncipherItems(security, items); FAILED(hr))
        return hr;
    const ULONGLONG size = ClassHeaderSize("CFontData") + items[0].RecordSize() + items[1].RecordSize();
    return WriteRecord(out, size, [&](CMemBuffer& buffer) {
        return WritePartHeader(buffer, "CFontData") && WriteCipherItem(buffer, items[0]) &&
               WriteCipherItem(buffer, items[1]);
    });
}

HRESULT CFontData::LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security) {
    if (!in)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    return LoadPart(in, "CFontData", [&](CMemBuffer& buffer) -> HRESULT {
        CipherItem items[2];
        if (!ReadCipherItem(buffer, true, items[0]) || !ReadCipherItem(buffer, false, items[1]))
            return E_OUTOFMEMORY;
        if (const HRESULT hr = DecipherItems(security, items); FAILED(hr))
            return hr;
        // Both members are set only after the two items were read and deciphered, so an earlier
        // failure keeps the old font.
        faceName = Wide(items[0].AsText());
        fontBytes = std::move(items[1].bytes);
        return S_OK;
    });
}

// ---- CWatermark: line 0, the count of further lines, line 1.

HRESULT CWatermark::SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const {
    if (!out)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    CaptionLineRecord first;
    first.text = Ansi(text);
    // The order is the record's own; LoadFromRecord takes the same values back by index 0 to 6, so
    // both lists have to change together.
    first.values = {useCaption,          allowSuspend,      suspendCaption, fourthFlag,
                    horizontalAlignment, verticalAlignment, DWORD(colour)};
    first.font = LogFontFromFieldFont(font);
    const bool second = furtherLines == 1u;
    // `furtherLines` is tested for presence, not for its value: a present count of 0 still takes
    // its 4 bytes. With two empty texts and a count of 1 the size is the class header + 97 + 4 +
    // 97.
    const ULONGLONG size = ClassHeaderSize("CWatermark") + CaptionLineSize(first.text) +
                           (furtherLines ? 4 : 0) + (second ? CaptionLineSize(secondLine.text) : 0);
    // The callback can only answer true or false, so the HRESULT of a caption line is kept here
    // and preferred at the end; otherwise a Security object's error would be lost behind
    // WriteRecord's result.
    HRESULT result = S_OK;
    const HRESULT hr = WriteRecord(out, size, [&](CMemBuffer& buffer) {
        if (!WritePartHeader(buffer, "CWatermark") ||
            FAILED(result = WriteCaptionLine(buffer, security, first)))
            return false;
        if (furtherLines && !buffer.WriteDword(*furtherLines))
            return false;
        return !second || SUCCEEDED(result = WriteCaptionLine(buffer, security, secondLine));
    });
    return FAILED(result) ? result : hr;
}

HRESULT CWatermark::LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security) {
    if (!in)
        return AMBR_E_MISSING_ARGUMENT;
    if (const HRESULT hr = CheckSecurity(security); FAILED(hr))
        return hr;
    return LoadPart(in, "CWatermark", [&](CMemBuffer& buffer) -> HRESULT {
        CaptionLineRecord first;
        if (const HRESULT hr = ReadCaptionLine(buffer, security, first); FAILED(hr))
            return hr;
        // Older records end after line 0; a count of 0 or below reads no further line, 2 or more is
        // refused as the engine refuses it.
        std::optional<DWORD> further;
        CaptionLineRecord second = secondLine;
        if (buffer.GetRemaining() >= 4) {
            DWORD count = 0;
            buffer.ReadDword(&count);
            // The count is kept as read, even when no line follows: 0xFFFFFFFF is -1 as a LONG,
            // passes the check below, reads no line and is written back as the same DWORD.
            further = count;
            if (LONG(count) >= 2)
                return E_OUTOFMEMORY;
            if (count == 1) {
                if (const HRESULT hr = ReadCaptionLine(buffer, security, second); FAILED(hr))
                    return hr;
            }
        }
        // From here on nothing returns an error, so the caption changes as a whole or not at all.
        text = Wide(first.text);
        useCaption = first.values[0];
        allowSuspend = first.values[1];
        suspendCaption = first.values[2];
        fourthFlag = first.values[3];
        horizontalAlignment = first.values[4];
        verticalAlignment = first.values[5];
        colour = first.values[6];
        font = FieldFontFromLogFont(first.font);
        furtherLines = further;
        secondLine = std::move(second);
        return S_OK;
    });
}

// ---- CObjectState: three plain texts and the font.

HRESULT CObjectState::SaveToRecord(RAW_SIGNDATA* out) const {
    // The texts are converted once and used for both the size and the writes, so the two cannot
    // disagree. They are stored unenciphered, which is why this part takes no Security object.
    const std::string texts[] = {Ansi(verifiedText), Ansi(unsignedText), Ansi(invalidText)};
    const ULONGLONG size = ClassHeaderSize("CObjectState") + PackedStringSize(texts[0]) +
                           PackedStringSize(texts[1]) + PackedStringSize(texts[2]) + 60;
    return WriteRecord(out, size, [&](CMemBuffer& buffer) {
        return WritePartHeader(buffer, "CObjectState") && WritePackedString(buffer, texts[0]) &&
               WritePackedString(buffer, texts[1]) && WritePackedString(buffer, texts[2]) &&
               WriteLogFont(buffer, LogFontFromFieldFont(font));
    });
}

HRESULT CObjectState::LoadFromRecord(const RAW_SIGNDATA* in) {
    return LoadPart(in, "CObjectState", [&](CMemBuffer& buffer) -> HRESULT {
        std::string texts[3];
        std::array<BYTE, 60> logFont{};
        if (!ReadPackedString(buffer, &texts[0]) || !ReadPackedString(buffer, &texts[1]) ||
            !ReadPackedString(buffer, &texts[2]) || !ReadLogFont(buffer, logFont))
            return E_OUTOFMEMORY;
        // Members are set only after the three texts and the font were all read.
        verifiedText = Wide(texts[0]);
        unsignedText = Wide(texts[1]);
        invalidText = Wide(texts[2]);
        font = FieldFontFromLogFont(logFont);
        return S_OK;
    });
}

// ---- CCryptData: the whole-text signature, the texts, the reserved word, the piece signatures when there
// is no whole-text signature, the marker and the station id.

HRESULT CCryptData::SaveToRecord(RAW_SIGNDATA* out) const {
    // An empty whole-text signature is what announces the piece signatures; the record has no
    // other flag for them. Pieces held beside a non-empty signature are therefore not written.
    const bool pieces = signature.empty();
    const bool station = marker && *marker != 0;
    // Each optional section is counted under the condition that writes it below. The marker counts
    // when it is present, even with the value 0, while the station id needs a marker other than 0.
    const ULONGLONG size = ClassHeaderSize("CCryptData") + 4 + signature.size() +
                           PackedStringSize(keyLocation) + PackedStringSize(signerNotes) + 4 +
                           (pieces ? PackedStringSize(kHashListTag) + 4 +
                                         (pieceSignatures.GetCount() ? pieceSignatures.RecordSize() : 0)
                                   : 0) +
                           (marker ? 4 : 0) + (station ? PackedStringSize(stationId) : 0);
    return WriteRecord(out, size, [&](CMemBuffer& buffer) {
        if (!WritePartHeader(buffer, "CCryptData") || !WriteByteRun(buffer, signature) ||
            !WritePackedString(buffer, keyLocation) || !WritePackedString(buffer, signerNotes) ||
            !buffer.WriteDword(reserved))
            return false;
        // The number of signatures stands twice: once after the tag and again as the count that
        // opens the list's own record. Three signatures give tag, 3, then a list starting with 3.
        // Without any, the section ends after the tag and a 0, with no list record.
        if (pieces &&
            (!WritePackedString(buffer, kHashListTag) || !buffer.WriteDword(pieceSignatures.GetCount()) ||
             (pieceSignatures.GetCount() && !pieceSignatures.Write(buffer, kHashClassNumber))))
            return false;
        if (marker && !buffer.WriteDword(*marker))
            return false;
        return !station || WritePackedString(buffer, stationId);
    });
}

HRESULT CCryptData::LoadFromRecord(const RAW_SIGNDATA* in) {
    return LoadPart(in, "CCryptData", [&](CMemBuffer& buffer) -> HRESULT {
        std::vector<BYTE> readSignature;
        std::string location;
        std::string notes;
        DWORD readReserved = 0;
        if (!ReadByteRun(buffer, true, readSignature) || !ReadPackedString(buffer, &location) ||
            !ReadPackedString(buffer, &notes) || !buffer.ReadDword(&readReserved))
            return E_OUTOFMEMORY;
        // Stays empty when the record has a whole-text signature, because no tag or list follows
        // in that case.
        CSignHashList pieces;
        if (readSignature.empty()) {
            std::string tag;
            DWORD number = 0;
            if (!ReadPackedString(buffer, &tag) || tag != kHashListTag || !buffer.ReadDword(&number))
                return E_OUTOFMEMORY;
            // The number of signatures must be the list's own count, as the engine reads it.
            if (number != 0 && (FAILED(pieces.Read(buffer)) || pieces.GetCount() != number))
                return E_OUTOFMEMORY;
        }
        // Older records end before the marker; a marker of 0 has no station id behind it.
        std::optional<DWORD> readMarker;
        // Starts as the present id, so a record without a marker, or with a marker of 0, leaves
        // the station id as it was, while the marker itself is replaced in both cases.
        std::string station = stationId;
        if (buffer.GetRemaining() >= 4) {
            DWORD value = 0;
            buffer.ReadDword(&value);
            readMarker = value;
            if (value != 0 && !ReadPackedString(buffer, &station))
                return E_OUTOFMEMORY;
        }
        // The members are touched only now, after the last read that can fail.
        signature = std::move(readSignature);
        keyLocation = std::move(location);
        signerNotes = std::move(notes);
        reserved = readReserved;
        pieceSignatures.TakeItems(pieces);
        marker = readMarker;
        stationId = std::move(station);
        return S_OK;
    });
}

} // namespace corvane::services
