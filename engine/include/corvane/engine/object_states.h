// CObjectState: the three texts shown over a signed object (valid, unsigned, invalid) and their font,
// stored plain.
#pragma once

#include "corvane/engine/part_records.h"

class CObjectState : public CObject {
    DECLARE_SERIAL(CObjectState)
public:
    enum State { kValid = 1, kUnsigned = 2, kInvalid = 3 };

    // The default texts come from the string table.
    CObjectState();
    CObjectState(const CObjectState&) = delete;
    // Copies the texts, the font and the error holder.
    CObjectState& operator=(const CObjectState& other);
    ~CObjectState() override = default;

    // Any state but the three changes nothing, and reads as an empty text.
    void SetStateText(int state, const CString& text);
    CString GetStateText(int state) const;
    LOGFONT GetLogFont() const { return font_; }
    void SetLogFont(const LOGFONT& font) { font_ = font; }
    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }

    // Needs an error holder for its failures.
    void Serialize(CArchive& ar) override;
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);

private:
    CString* Text(int state);
    const CString* Text(int state) const;

    CString valid_;
    CString unsigned_;
    CString invalid_;
    LOGFONT font_{};
    CSecurityContext* holder_ = nullptr;
};
