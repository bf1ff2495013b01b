// What the inkmark shows a reader as its signer's, gathered from its parts into the records whose digest
// every piece's signature binds.
#include "corvane/services/common/shown_records.h"

#include "corvane/base/little_endian.h"
#include "corvane/engine/crypt_data.h"

#include <cstring>

using corvane::services::LogFontBytes;
using corvane::services::ShownRecords;

namespace {

// Lays the font out byte by byte, free of structure padding: five values of 4 bytes fill bytes 0
// to 19, eight single bytes fill 20 to 27, and the face name starts at 28. The order is part of
// what gets signed, so changing it changes the digest for the same font.
LogFontBytes LogFontRecord(const LOGFONT& font) {
    LogFontBytes bytes{};
    BYTE* at = bytes.data();
    for (const LONG value :
         {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight}) {
        corvane::storeDword(at, DWORD(value));
        at += 4;
    }
    for (const BYTE value :
         {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
          font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        *at++ = value;
    // The whole array is copied, not just the name, so characters behind the terminator count in
    // the record too.
    std::memcpy(at, font.lfFaceName, sizeof font.lfFaceName);
    return bytes;
}

// Keeps the low 32 bits of the seconds, so two times exactly 2^32 seconds apart are stored alike.
DWORD StoredTime(CTime time) {
    return DWORD(time.GetTime());
}

} // namespace

// Signing and verifying both call this, so each value read here must be the same at both moments.
// SignText therefore sets the station, the document name and the signing event before it asks for
// the digest.
corvane::services::RecordsDigest CCryptData::GetShownDigest() const {
    ShownRecords shown;
    const CFontData& font = *sign_->GetFontData();
    shown.faceName = font.GetName().str();
    shown.font = font.GetBytes();
    const CUserData& user = *sign_->GetUserData();
    const CUserInfo info = user.GetInfo();
    shown.signerName = info.signerName.str();
    shown.description = info.description.str();
    shown.documentName = info.monikerName.str();
    shown.created = StoredTime(info.created);
    shown.modified = StoredTime(info.modified);
    shown.x509Signer = user.IsX509Signer();
    const CWatermark& caption = *sign_->GetWatermark();
    for (int i = 0; i < CWatermark::kLineCount; ++i) {
        const CaptionLine& line = caption.GetLine(i);
        // The values are matched to the record's members by position. Several neighbours are
        // flags, so a swapped pair would still compile and would quietly change the digest.
        shown.caption[size_t(i)] = {line.text.str(),     line.useCaption, line.allowToSuspend,
                                    line.suspendCaption, line.fourthFlag, line.horizontal,
                                    line.vertical,       line.color,      LogFontRecord(line.font)};
    }
    const CObjectState& states = *sign_->GetObjectStates();
    // The order valid, unsigned, invalid is fixed by position as well.
    shown.stateTexts = {states.GetStateText(CObjectState::kValid).str(),
                        states.GetStateText(CObjectState::kUnsigned).str(),
                        states.GetStateText(CObjectState::kInvalid).str()};
    shown.stateFont = LogFontRecord(states.GetLogFont());
    shown.notes = signerNotes_.str();
    shown.stationId = stationId_.str();
    // GetAt ends the loop by returning null past the last event; the events enter in list order.
    for (size_t i = 0; const CSignEvent* event = events_.GetAt(i); ++i)
        shown.history.push_back({StoredTime(event->GetTime()), event->GetCode(), event->GetUserName().str(),
                                 event->GetComputerName().str(), event->GetTokenText().str()});
    // Width and height are cut to 16 bits, so a width of 65537 would be recorded as 1.
    shown.drawing = {drawing_.GetContourCounts(), drawing_.GetPoints(),       drawing_.GetContourCount(),
                     WORD(drawing_.GetWidth()),   WORD(drawing_.GetHeight()), drawing_.GetShowOption()};
    return corvane::services::DigestOf(shown);
}
