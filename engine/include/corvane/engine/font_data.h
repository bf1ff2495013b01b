// CFontData: the inkmark's TrueType font, its face name and the bytes of the font file, both private and
// stored enciphered.
#pragma once

#include "corvane/engine/part_records.h"

#include <span>

// The font as callers see it; the bytes belong to the part that filled the record.
struct CFontInfo {
    CString faceName;
    BYTE* fontBytes = nullptr;
    DWORD fontLength = 0;
};

class CFontData : public CObject {
    DECLARE_SERIAL(CFontData)
public:
    CFontData() = default;
    // Copies the name, the bytes and the error holder.
    CFontData(const CFontData& other) { SetFrom(other); }
    CFontData& operator=(const CFontData& other) {
        SetFrom(other);
        return *this;
    }
    ~CFontData() override = default;
    void SetFrom(const CFontData& other);

    // Replaces the name and the bytes with a copy. Answers 1.
    BOOL SetFontData(const CString& faceName, const BYTE* bytes, DWORD length);
    // 0 for an empty part; otherwise the name, the length and the part's own bytes (valid while the part
    // lives unchanged).
    BOOL GetFontData(CFontInfo* out);
    const CString& GetName() const { return faceName_; }
    std::span<const BYTE> GetBytes() const { return fontBytes_; }
    BOOL IsEmpty() const { return faceName_.IsEmpty() || fontBytes_.empty(); }

    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }
    CSecurityContext* GetErrorHolder() const { return holder_; }

    // Needs an error holder. A failed load keeps the earlier name and bytes.
    void Serialize(CArchive& ar) override;
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    BOOL SaveToFile(const char* path);
    BOOL LoadFromFile(const char* path);

private:
    CString faceName_;
    std::vector<BYTE> fontBytes_;
    CSecurityContext* holder_ = nullptr;
};
