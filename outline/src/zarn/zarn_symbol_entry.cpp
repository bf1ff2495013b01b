/*
 * Owns the symbols of one entry and searches them, and the entry's slot lists, from the front, so
 * the first match wins. A new symbol joins the list only after it has built itself from the points
 * and fit parameters, and a failed build leaves the list as it was. A search that finds nothing
 * gives -1 for a slot and a null pointer for a symbol.
 */
#include "corvane/outline/zarn_symbol_entry.h"

#include "corvane/outline/zarn_symbol.h"

#include <memory>

namespace {

SHORT FindValue(const CShortRecordArray& list, SHORT value) {
    for (SHORT i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i) == value)
            return i;
    return -1;
}

} // namespace

CZarnSymbolEntry::~CZarnSymbolEntry() {
    while (!symbols_.IsEmpty()) {
        delete symbols_[0];
        symbols_.RemoveAt(0);
    }
}

DWORD CZarnSymbolEntry::SetCodeAndName(SHORT code, const CString& name) {
    code_ = code;
    name_ = name;
    return 0;
}

DWORD CZarnSymbolEntry::AddSymbol(const PntSymbol& points, const ZarnFitParameters& fit) {
    auto symbol = std::make_unique<CZarnSymbol>();
    error_ = symbol->Build(this, points, fit);
    if (error_ != 0)
        return error_;
    symbols_.Add(symbol.get());
    // Ownership is given up only after Add returns, so an Add that throws still frees the symbol.
    symbol.release();
    return 0;
}

CZarnSymbol* CZarnSymbolEntry::GetSymbol(INT_PTR index) const {
    return static_cast<CZarnSymbol*>(symbols_[index]);
}

CZarnSymbol* CZarnSymbolEntry::FindSymbol(SHORT number) const {
    for (INT_PTR i = 0; i < symbols_.GetSize(); ++i)
        if (GetSymbol(i)->GetNumber() == number)
            return GetSymbol(i);
    return nullptr;
}

SHORT CZarnSymbolEntry::FindHintSlot(int list, SHORT value) const {
    return FindValue(hintSlots_[list], value);
}

SHORT CZarnSymbolEntry::FindGuideSlot(int list, SHORT value) const {
    return FindValue(guideSlots_[list], value);
}
