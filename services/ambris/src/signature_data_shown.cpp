// What the inkmark shows a reader as its signer's, gathered from the signature data object's records in the
// engine's forms, so that its signatures bind the records the engine's do.
#include "corvane/base/text.h"
#include "corvane/mfc/mem_buffer.h"
#include "signature_data_object.h"

#include <optional>

namespace corvane::services {

namespace {

// A word array of the archive: a count, then the words.
bool readWords(CMemBuffer& buffer, std::vector<WORD>& words) {
    DWORD count = 0;
    if (!ReadCount(buffer, &count) || !buffer.HasRoom(ULONGLONG(count) * 2))
        return false;
    words.resize(count);
    for (WORD& word : words)
        if (!buffer.ReadWord(&word))
            return false;
    return true;
}

// The drawing as the engine's record holds it; no record is an empty drawing, as in a new engine object. A
// record that ends after the height was written before the display option existed, which it then lacks.
std::optional<ShownDrawing> drawingOf(const std::vector<std::vector<BYTE>>& afterHistory) {
    ShownDrawing drawing;
    if (afterHistory.empty() || afterHistory.front().empty())
        return drawing;
    const std::vector<BYTE>& record = afterHistory.front();
    CMemBuffer buffer;
    buffer.Attach(static_cast<const void*>(record.data()), DWORD(record.size()));
    if (ReadClassHeader(buffer, "CSigShow") != ClassHeaderRead::kRead ||
        !readWords(buffer, drawing.contourCounts) || !readWords(buffer, drawing.points) ||
        !buffer.ReadDword(&drawing.contourCount) || !buffer.ReadWord(&drawing.width) ||
        !buffer.ReadWord(&drawing.height))
        return std::nullopt;
    if (!buffer.ReadDword(&drawing.showOption))
        drawing.showOption = 0;
    return drawing;
}

} // namespace

HRESULT CSignatureData::shownDigest(RecordsDigest& digest) {
    ShownRecords shown;
    const std::optional<ShownDrawing> drawing = drawingOf(afterHistory_);
    if (!drawing)
        return E_FAIL;
    shown.drawing = *drawing;
    shown.faceName = wideToAnsi(fontData_.faceName);
    shown.font = fontData_.fontBytes;
    shown.signerName = userData_.signerName;
    shown.description = userData_.description;
    shown.documentName = userData_.monikerName;
    shown.created = userData_.created;
    shown.modified = userData_.modified;
    shown.x509Signer = userData_.x509Signer != 0;
    shown.caption[0] = {
        wideToAnsi(watermark_.text),  watermark_.useCaption, watermark_.allowSuspend,
        watermark_.suspendCaption,    watermark_.fourthFlag, watermark_.horizontalAlignment,
        watermark_.verticalAlignment, watermark_.colour,     LogFontFromFieldFont(watermark_.font)};
    const CaptionLineRecord& second = watermark_.secondLine;
    shown.caption[1] = {second.text,      second.values[0], second.values[1],
                        second.values[2], second.values[3], second.values[4],
                        second.values[5], second.values[6], second.font};
    shown.stateTexts = {wideToAnsi(objectStates_.verifiedText), wideToAnsi(objectStates_.unsignedText),
                        wideToAnsi(objectStates_.invalidText)};
    shown.stateFont = LogFontFromFieldFont(objectStates_.font);
    shown.notes = cryptData_.signerNotes;
    shown.stationId = cryptData_.stationId;
    for (ULONG i = 0; i < events_.GetCount(); ++i) {
        const auto& event = static_cast<const CSignEvent&>(*events_.GetAt(i));
        shown.history.push_back(
            {event.time, event.eventCode, event.userName, event.computerName, event.tokenText});
    }
    digest = DigestOf(shown);
    return S_OK;
}

} // namespace corvane::services
