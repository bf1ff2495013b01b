// The Zarn font: the symbol entries built from the session's point-symbol set, the font name, the curve-fit
// values of the build and the hint parameters every symbol uses.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ob_array.h"
#include "corvane/outline/point_symbol.h"
#include "corvane/outline/symbol_stage.h"
#include "corvane/outline/zarn_contour.h"

class CZarnSymbolEntry;
class CZarnSymbol;

class CZarnFontBuilder : public CObject {
public:
    explicit CZarnFontBuilder(const CString& fontName) : fontName_(fontName) {}
    ~CZarnFontBuilder() override;
    CZarnFontBuilder(const CZarnFontBuilder&) = delete;
    CZarnFontBuilder& operator=(const CZarnFontBuilder&) = delete;

    // Builds one symbol per point symbol, gathered into one entry per group name; 0 or the error code of
    // the failed step (also kept). Entries and symbols made before a failure stay.
    DWORD Build(const CPntSymbolSet& symbols, const corvane::FitParameters& fit, SHORT minStemWidth);
    // Builds one symbol into the entry of its group, made when the group has none yet; 0 or the error code.
    DWORD AddPointSymbol(const PntSymbol& points);
    void SetParameters(const corvane::FitParameters& fit, SHORT minStemWidth);
    virtual void ClearError() { error_ = 0; }

    INT_PTR GetEntryCount() const { return entries_.GetSize(); }
    CZarnSymbolEntry* GetEntry(INT_PTR index) const;
    int GetSymbolCount() const;
    CZarnSymbol* FindSymbol(SHORT number) const;
    const CString& GetFontName() const { return fontName_; }
    void SetFontName(const CString& name) { fontName_ = name; }
    BOOL IsRightToLeft() const { return direction_ == 1; }
    const ZarnFitParameters& GetFitParameters() const { return fit_; }
    const ZarnHintParameters& GetHintParameters() const { return *hintParameters_; }
    DWORD GetLastError() const { return error_; }
    void SetLastError(DWORD code) { error_ = code; }

private:
    // Values copied from the head of the point-symbol set.
    LONG mode_ = 3;
    float scale_[2] = {1.0f, 1.0f};
    BYTE options_[2] = {1, 1};
    SHORT size_ = 12;
    LONG direction_ = 0;
    BYTE moreOptions_[2] = {0, 0};

    CObArray entries_;
    CString fontName_;
    ZarnFitParameters fit_;
    ZarnHintParameters hints_;
    const ZarnHintParameters* hintParameters_ = &hints_;
    DWORD error_ = 0;
};
