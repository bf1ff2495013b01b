// CWatermark: how an inkmark captions itself, two lines (the signer's caption and the inkmark message),
// each with its text, switches, alignment, colour and font. The texts are private and stored enciphered.
#pragma once

#include "corvane/engine/part_records.h"
#include "corvane/ui/gdi.h"

// One caption line. The alignments are text-drawing flags (DT_LEFT/DT_CENTER/DT_RIGHT,
// DT_TOP/DT_VCENTER/DT_BOTTOM) that a preview or-s with DT_SINGLELINE.
struct CaptionLine {
    CString text;
    DWORD useCaption = 0;
    DWORD allowToSuspend = 0;
    DWORD suspendCaption = 0;
    DWORD fourthFlag = 0; // kept and stored; nothing in the engine sets or tests it
    DWORD horizontal = DT_RIGHT;
    DWORD vertical = DT_TOP;
    COLORREF color = 0;
    LOGFONT font{};
};

class CWatermark : public CObject {
    DECLARE_SERIAL(CWatermark)
public:
    static constexpr int kLineCount = 2;

    CWatermark();
    CWatermark(const CWatermark&) = delete;
    // Copies both lines and the error holder.
    CWatermark& operator=(const CWatermark& other);
    ~CWatermark() override = default;

    // Index 0 or 1; any other index is the last line.
    CaptionLine& GetLine(int index);
    const CaptionLine& GetLine(int index) const;
    int GetLineCount() const { return kLineCount; }
    CString GetText(int index) const { return GetLine(index).text; }
    COLORREF GetColor(int index) const { return GetLine(index).color; }
    LOGFONT GetLogFont(int index) const { return GetLine(index).font; }
    DWORD GetHorizontal(int index) const { return GetLine(index).horizontal; }
    DWORD GetVertical(int index) const { return GetLine(index).vertical; }
    DWORD GetFourthFlag(int index) const { return GetLine(index).fourthFlag; }

    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }

    // The holder lends the Security object that enciphers the texts; without one, the call uses a Security
    // object of its own.
    void Serialize(CArchive& ar) override;
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);

private:
    BOOL StoreLine(CArchive& ar, CSecurityContext& context, const CaptionLine& line);
    BOOL LoadLine(CArchive& ar, CSecurityContext& context, CaptionLine& line);

    CaptionLine lines_[kLineCount];
    CSecurityContext* holder_ = nullptr;
};
