// The editor's steps from traced outlines to its working Zarn font, without windows: the point symbol 'A'
// of group "Uppercase" built from the outlines, and the symbol document's build of the font from the
// session's point-symbol set.
#pragma once

#include "corvane/outline/symbol_stage.h"
#include "corvane/outline/zarn_font.h"

namespace corvane {

// Makes the point symbol 'A' (number 1, character code 65) of group "Uppercase" from the outlines mapped by
// `transform` and makes it the set's only symbol. A point symbol that cannot be made completely leaves the
// set as it was and gives its error code; 0 otherwise.
DWORD BuildSymbolFromOutline(const CTracedOutlineSet& outlines, const WorldTransform& transform,
                             CPntSymbolSet& symbols);

// What the session keeps of the symbol stage.
struct ZarnSession {
    CZarnFontBuilder* font = nullptr; // owned; destroyed with ZarnFontDestroy
    CZarnSymbol* currentSymbol = nullptr;
    FitParameters fit;
};

// Destroys the session's font, refreshes its fit parameters from `transform` and the profile, and builds a
// new font named `fontName` with the rounded scale as the minimum stem width. On success the session holds
// the font and, as its current symbol, the symbol numbered like the symbol count. On failure (after the
// builder's own box) the session holds neither and nothing is left allocated. Closes the vectorisation
// progress window either way. Memory running out while the profile is read throws std::bad_alloc before
// anything has changed.
bool BuildSymbolDocumentFont(ZarnSession& session, const CPntSymbolSet& symbols,
                             const WorldTransform& transform, const CString& fontName);

} // namespace corvane
