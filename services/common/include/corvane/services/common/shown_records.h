// What an inkmark shows a reader as its signer's, beside the signed text: the font (face name and bytes),
// the user data's shown values, both caption lines, the object states and their font, the signer's notes,
// the signing station, the history as it stood at the signing, and the drawing. Every piece's signature
// binds the SHA-256 of these records in one canonical form (text_pieces.h), so that none of them can be
// rewritten in a signed document, nor another signer's copied in, without the document ceasing to verify.
// The engine and the signature data object each fill the records from their own parts.
//
// A reader may change two things without a new signature, because they only hide what the signer signed
// or are the reader's own: a caption line that the signer allowed to be suspended may be suspended or shown
// again, and the verification records (history events 4 and 5) that readers add after the last event of
// another kind are theirs, not the signer's. Neither the key location (where the signer's key lies on the
// signer's computer) nor the identifiers of a document's inkmarks (which the host binds into the text) is
// shown as the signer's.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace corvane::services {

using RecordsDigest = std::array<BYTE, 32>;

// A LOGFONT as records store it: five LONGs, eight BYTEs and a 32-byte ANSI face name. Only the face name's
// characters up to its first NUL are bound, as only they name a face.
using LogFontBytes = std::array<BYTE, 60>;

struct ShownCaptionLine {
    std::string text; // ANSI, as every text here
    DWORD useCaption = 0;
    DWORD allowSuspend = 0;
    DWORD suspended = 0; // bound only when the line may not be suspended
    DWORD fourthFlag = 0;
    DWORD horizontal = 0;
    DWORD vertical = 0;
    DWORD colour = 0;
    LogFontBytes font{};
};

struct ShownEvent {
    DWORD time = 0;
    DWORD code = 0;
    std::string user;
    std::string computer;
    std::string token;
};

struct ShownDrawing {
    std::vector<WORD> contourCounts;
    std::vector<WORD> points;
    DWORD contourCount = 0;
    WORD width = 0;
    WORD height = 0;
    DWORD showOption = 0; // "Display Font Only"
};

struct ShownRecords {
    std::string faceName;
    std::span<const BYTE> font;
    std::string signerName;
    std::string description;
    std::string documentName; // the user data's moniker
    DWORD created = 0;
    DWORD modified = 0;
    bool x509Signer = false;
    std::array<ShownCaptionLine, 2> caption;
    std::array<std::string, 3> stateTexts; // verified, unsigned, invalid
    LogFontBytes stateFont{};
    std::string notes;
    std::string stationId;
    std::vector<ShownEvent> history;
    ShownDrawing drawing;
};

// The history events a signature binds: every event up to and including the last one that is not a
// verification record.
size_t BoundHistoryLength(const std::vector<ShownEvent>& history);

RecordsDigest DigestOf(const ShownRecords& records);

} // namespace corvane::services
