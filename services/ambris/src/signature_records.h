// The part records of the signature data object, each written and read over one bounded cursor in the
// engine's own bytes: an engine record read here and written back is the same record, and the engine reads
// every record written here as it reads its own. Values this object does not show (the caption's second
// line, the X509-signer word, the inkmark object's reserved word, marker and station id) are kept from the
// record read, or take the engine's defaults in a new record.
//
// SaveToRecord computes the record's exact size, fills new task memory with it and hands it to `out` (the
// caller owns it). LoadFromRecord reads at most the record's dwSize bytes and replaces the part's values only
// when the whole record was read. Results: 0x80400209 for a null record or a missing Security object where
// one is needed, first the result of its IsValid, 0x80400205 for the class header of another class, and
// E_OUTOFMEMORY for anything that is not there (a length or count that passes the end, a missing list tag,
// an item of another class, a zero-length piece signature) or cannot be allocated.
#pragma once

#include "corvane/services/security.h"
#include "signature_lists.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace corvane::services {

class CUserData {
public:
    virtual ~CUserData() = default;
    HRESULT SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security);

    std::string signerName;
    std::string monikerName;
    std::string description;
    DWORD created = 0;
    DWORD modified = 0;
    std::vector<BYTE> publicKey;
    std::vector<BYTE> passwordSignature;
    // Kept: the engine's X509-signer word (0 when an older record ends before it).
    DWORD x509Signer = 0;
};

class CFontData {
public:
    virtual ~CFontData() = default;
    HRESULT SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security);

    std::u16string faceName;
    std::vector<BYTE> fontBytes;
};

// One caption line as the engine stores it: its text, seven DWORDs (use, allow to suspend, suspended, a
// fourth flag, horizontal and vertical alignment, colour) and a 60-byte ANSI LOGFONT.
struct CaptionLineRecord {
    std::string text;
    std::array<DWORD, 7> values{0, 0, 0, 0, 2, 0, 0};
    std::array<BYTE, 60> font{};
};

// The caption settings. The object shows line 0 of the engine's record; its 92-byte font is the line's
// LOGFONT with a wide face name (converted through the ANSI code page).
class CWatermark {
public:
    virtual ~CWatermark() = default;
    HRESULT SaveToRecord(RAW_SIGNDATA* out, ISecurity* security) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in, ISecurity* security);

    std::u16string text;
    DWORD useCaption = 0;
    DWORD allowSuspend = 0;
    DWORD suspendCaption = 0;
    DWORD horizontalAlignment = 2;
    DWORD verticalAlignment = 8;
    COLORREF colour = 0;
    FIELD_FONT font{};

    // Kept from the record read: line 0's fourth flag, the count of further lines (none when an older
    // record ends after line 0) and line 1. A new object has the engine's: 0, 1 and line 1's defaults.
    DWORD fourthFlag = 0;
    std::optional<DWORD> furtherLines = 1;
    CaptionLineRecord secondLine;
};

class CObjectState {
public:
    virtual ~CObjectState() = default;
    HRESULT SaveToRecord(RAW_SIGNDATA* out) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in);

    std::u16string verifiedText;
    std::u16string unsignedText;
    std::u16string invalidText;
    FIELD_FONT font{};
};

// The inkmark object's record of the embedded state: the whole-text signature, or (without one) the piece
// signatures, between the texts and the marker.
class CCryptData {
public:
    virtual ~CCryptData() = default;
    HRESULT SaveToRecord(RAW_SIGNDATA* out) const;
    HRESULT LoadFromRecord(const RAW_SIGNDATA* in);

    CSignHashList pieceSignatures;
    std::vector<BYTE> signature;
    std::string signerNotes;
    std::string keyLocation;

    // Kept from the record read; a new object has the engine's: 0, marker 1, no station id. A record that
    // ends before the marker has none, and none is written back.
    DWORD reserved = 0;
    std::optional<DWORD> marker = 1;
    std::string stationId;
};

// The 92-byte font of a field list and the engine's 60-byte ANSI LOGFONT, each from the other.
FIELD_FONT FieldFontFromLogFont(const std::array<BYTE, 60>& logFont);
std::array<BYTE, 60> LogFontFromFieldFont(const FIELD_FONT& font);

} // namespace corvane::services
