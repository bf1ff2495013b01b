/*
 * Turns a traced outline into a font in two steps: the first makes a symbol set holding a single
 * symbol, the second builds the session's font from such a set. The set filled by the first is the
 * input of the second, and both take their scale from the world transform. The session owns the
 * finished font, while its current symbol is only a pointer looked up in that font.
 */
#include "corvane/outline/symbol_font_steps.h"

#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/zarn_feedback.h"

#include <memory>

namespace corvane {
namespace {

struct FontDeleter {
    void operator()(CZarnFontBuilder* font) const { ZarnFontDestroy(font); }
};

} // namespace

DWORD BuildSymbolFromOutline(const CTracedOutlineSet& outlines, const WorldTransform& transform,
                             CPntSymbolSet& symbols) {
    auto symbol = std::make_unique<PntSymbol>("Uppercase", "A");
    symbol->number = 1;
    symbol->values[0] = 65;
    symbol->values[1] = 65;
    // On failure the new symbol is freed on return and the set keeps its former contents.
    if (const DWORD result = symbol->BuildFromOutlines(outlines, transform.scaleX, transform.scaleY,
                                                       transform.originX, transform.originY))
        return result;
    symbols.ReplaceSymbols(symbol.release());
    return 0;
}

bool BuildSymbolDocumentFont(ZarnSession& session, const CPntSymbolSet& symbols,
                             const WorldTransform& transform, const CString& fontName) {
    const FitParameters fit = InitFitParameters(transform.scaleX);
    // The old font goes first and both pointers are cleared, so a failed build leaves the session
    // without a font instead of with dangling pointers.
    ZarnFontDestroy(session.font);
    session.font = nullptr;
    session.currentSymbol = nullptr;
    session.fit = fit;

    std::unique_ptr<CZarnFontBuilder, FontDeleter> font(ZarnFontCreate(&fontName));
    ZarnProgress& progress = GetZarnProgress();
    if (!font) {
        progress.CloseVectorizeProgress();
        return false;
    }
    // The horizontal scale rounded to a whole number: 2.4 gives 2.
    const SHORT minStemWidth = SHORT(RoundHalfAway(transform.scaleX));
    if (ZarnFontBuild(font.get(), &symbols, &session.fit, minStemWidth) != 0) {
        progress.CloseVectorizeProgress();
        return false;
    }
    session.font = font.release();
    // Symbol numbers start at 1, so the count is also the number of the last symbol.
    session.currentSymbol = ZarnFontFindSymbol(session.font, SHORT(ZarnFontGetSymbolCount(session.font)));
    progress.CloseVectorizeProgress();
    return true;
}

} // namespace corvane
