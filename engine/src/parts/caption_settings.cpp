// The caption settings record: line 0, the number of further lines, line 1.
#include "corvane/engine/caption_settings.h"

#include "context/scratch_context.h"
#include "corvane/engine/string_ids.h"

using namespace corvane::engine;

namespace {

// The window-text colour of the default scheme; the UI layer offers no system colours.
constexpr COLORREF kWindowTextColor = RGB(0, 0, 0);

} // namespace

IMPLEMENT_SERIAL(CWatermark, CObject, VERSIONABLE_SCHEMA | 1)

CWatermark::CWatermark() {
    lines_[0].vertical = DT_BOTTOM;
    for (CaptionLine& line : lines_)
        line.color = kWindowTextColor;
}

CWatermark& CWatermark::operator=(const CWatermark& other) {
    for (int i = 0; i < kLineCount; ++i)
        lines_[i] = other.lines_[i];
    holder_ = other.holder_;
    return *this;
}

CaptionLine& CWatermark::GetLine(int index) {
    return lines_[index == 0 ? 0 : 1];
}

const CaptionLine& CWatermark::GetLine(int index) const {
    return lines_[index == 0 ? 0 : 1];
}

BOOL CWatermark::StoreLine(CArchive& ar, CSecurityContext& context, const CaptionLine& line) {
    // Each line is enciphered by a call of its own.
    const PlainItem text[] = {PlainItem::Text(line.text)};
    if (!WriteEncipheredItems(ar, context, text))
        return FALSE;
    ar << line.useCaption << line.allowToSuspend << line.suspendCaption << line.fourthFlag << line.horizontal
       << line.vertical << DWORD(line.color);
    WriteLogFont(ar, line.font);
    return TRUE;
}

BOOL CWatermark::LoadLine(CArchive& ar, CSecurityContext& context, CaptionLine& line) {
    const PlainItem::Kind kinds[] = {PlainItem::Kind::Text};
    std::vector<PlainItem> text;
    if (!ReadEncipheredItems(ar, context, kinds, text))
        return FALSE;
    CaptionLine read;
    read.text = text[0].AsText();
    DWORD color = 0;
    ar >> read.useCaption >> read.allowToSuspend >> read.suspendCaption >> read.fourthFlag >>
        read.horizontal >> read.vertical >> color;
    read.color = color;
    ReadLogFont(ar, read.font);
    // The line changes only once all of it was read.
    line = read;
    return TRUE;
}

void CWatermark::Serialize(CArchive& ar) {
    const HolderOrScratch context(holder_);
    (*context).ClearError();
    if (!SerializePartClass(ar, GetThisClass(), *context))
        return;
    RunPartRecord(ar, *context, [&] {
        if (ar.IsStoring()) {
            if (StoreLine(ar, *context, lines_[0])) {
                ar << DWORD(1);
                StoreLine(ar, *context, lines_[1]);
            }
            return;
        }
        // The lines change only once the whole record was read.
        CaptionLine read[kLineCount] = {lines_[0], lines_[1]};
        if (!LoadLine(ar, *context, read[0]))
            return;
        // Older records end after line 0; a count of 0 or below reads no further line.
        DWORD stored = 0;
        if (ar.PeekDWORD())
            ar >> stored;
        const LONG further = LONG(stored);
        if (further >= 2) {
            (*context).SetError(int(ids::kFileNotReadable));
            return;
        }
        if (further == 1 && !LoadLine(ar, *context, read[1]))
            return;
        lines_[0] = read[0];
        lines_[1] = read[1];
    });
}

BOOL CWatermark::SerializeToStorage(IStorage* storage, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToStorage(*this, context, storage, "Watermark data", loading);
    });
}

HRESULT CWatermark::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    return WithHolder(holder_, [&](CSecurityContext& context) {
        return SerializePartToBlob(*this, context, records, index, capacity, loading);
    });
}
