// The Zarn font build: one symbol per point symbol, gathered under one entry per group name.
#include "corvane/outline/zarn_font_builder.h"

#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_symbol_entry.h"

#include <cstring>
#include <memory>

CZarnFontBuilder::~CZarnFontBuilder() {
    // The builder owns its entries: AddPointSymbol releases each one into this list, and nothing
    // else here frees them.
    for (INT_PTR i = 0; i < entries_.GetSize(); ++i)
        delete entries_[i];
}

void CZarnFontBuilder::SetParameters(const corvane::FitParameters& fit, SHORT minStemWidth) {
    fit_ = {double(fit.mode), double(fit.tolerance), double(fit.straightTolerance), double(fit.fitTolerance)};
    // Hints start again from their defaults on each call, so nothing but minStemWidth differs from
    // them afterwards.
    hints_ = ZarnHintParameters{};
    hints_.minStemWidth = minStemWidth;
    hintParameters_ = &hints_;
}

// Stops at the first symbol that fails and returns its code; symbols added before it stay. The
// entries are not cleared first, so a second call adds to the groups already there.
DWORD CZarnFontBuilder::Build(const CPntSymbolSet& symbols, const corvane::FitParameters& fit,
                              SHORT minStemWidth) {
    const PntSymbolSetHeader& head = symbols.header;
    mode_ = head.mode;
    scale_[0] = head.scaleX;
    scale_[1] = head.scaleY;
    options_[0] = head.options[0];
    options_[1] = head.options[1];
    size_ = head.size;
    direction_ = head.direction;
    moreOptions_[0] = head.moreOptions[0];
    moreOptions_[1] = head.moreOptions[1];
    SetParameters(fit, minStemWidth);

    for (INT_PTR j = 0; j < symbols.GetCount(); ++j)
        if (AddPointSymbol(*symbols.GetSymbol(j)) != 0)
            return error_;
    return 0;
}

DWORD CZarnFontBuilder::AddPointSymbol(const PntSymbol& points) {
    CZarnSymbolEntry* entry = nullptr;
    for (INT_PTR i = 0; i < entries_.GetSize() && !entry; ++i)
        if (std::strcmp(GetEntry(i)->GetName(), points.GetGroup()) == 0)
            entry = GetEntry(i);
    if (!entry) {
        // The unique_ptr keeps the entry until the list has taken it, so an exception from naming
        // or adding it leaks nothing. Its code is the list size before the add: the first group
        // gets 0, the third 2.
        auto created = std::make_unique<CZarnSymbolEntry>(this);
        created->SetCodeAndName(SHORT(entries_.GetSize()), points.GetGroup());
        entries_.Add(created.get());
        entry = created.release();
    }
    error_ = entry->AddSymbol(points, fit_);
    return error_;
}

CZarnSymbolEntry* CZarnFontBuilder::GetEntry(INT_PTR index) const {
    return static_cast<CZarnSymbolEntry*>(entries_[index]);
}

int CZarnFontBuilder::GetSymbolCount() const {
    int count = 0;
    for (INT_PTR i = 0; i < entries_.GetSize(); ++i)
        count += int(GetEntry(i)->GetSymbolCount());
    return count;
}

// Asks the entries in list order, so when two of them hold the number, the one whose group came
// first wins.
CZarnSymbol* CZarnFontBuilder::FindSymbol(SHORT number) const {
    for (INT_PTR i = 0; i < entries_.GetSize(); ++i)
        if (CZarnSymbol* symbol = GetEntry(i)->FindSymbol(number))
            return symbol;
    return nullptr;
}
