// The Zarn symbols built from the point symbols of one group, with the value lists that hint commands may
// name: stem widths per direction (hint slots) and lowest/highest edge positions (guide slots).
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ob_array.h"
#include "corvane/outline/record_array.h"
#include "corvane/outline/zarn_contour.h"

class CZarnFontBuilder;
class CZarnSymbol;
class PntSymbol;

class CZarnSymbolEntry : public CObject {
public:
    explicit CZarnSymbolEntry(CZarnFontBuilder* owner) : owner_(owner) {}
    ~CZarnSymbolEntry() override;
    CZarnSymbolEntry(const CZarnSymbolEntry&) = delete;
    CZarnSymbolEntry& operator=(const CZarnSymbolEntry&) = delete;

    DWORD SetCodeAndName(SHORT code, const CString& name);
    // Builds a symbol from `points` and appends it; on failure nothing is kept and the code is returned
    // (also kept as the entry's error code).
    DWORD AddSymbol(const PntSymbol& points, const ZarnFitParameters& fit);
    // The first symbol numbered `number`, or null.
    CZarnSymbol* FindSymbol(SHORT number) const;
    // Index of the first value equal to `value` in hint slot list 0 or 1, or guide slot list 0 to 3; -1.
    SHORT FindHintSlot(int list, SHORT value) const;
    SHORT FindGuideSlot(int list, SHORT value) const;

    CZarnFontBuilder* GetOwner() const { return owner_; }
    SHORT GetCode() const { return code_; }
    const CString& GetName() const { return name_; }
    INT_PTR GetSymbolCount() const { return symbols_.GetSize(); }
    CZarnSymbol* GetSymbol(INT_PTR index) const;
    const CShortRecordArray& GetHintSlots(int list) const { return hintSlots_[list]; }
    const CShortRecordArray& GetGuideSlots(int list) const { return guideSlots_[list]; }
    // The editor leaves the value lists empty; a font whose lists hold values fills them here.
    CShortRecordArray& GetHintSlots(int list) { return hintSlots_[list]; }
    CShortRecordArray& GetGuideSlots(int list) { return guideSlots_[list]; }
    DWORD GetLastError() const { return error_; }

private:
    CZarnFontBuilder* owner_;
    SHORT code_ = 0;
    CString name_;
    CObArray symbols_;
    CShortRecordArray hintSlots_[2];
    CShortRecordArray guideSlots_[4];
    DWORD error_ = 0;
};
