// The flat functions over the Zarn font model, and the build's guard: no exception leaves a build, and
// every failed build is reported once.
#include "corvane/mfc/exception.h"
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_font.h"

#include <new>
#include <string>

namespace {

constexpr LPCSTR kUnhandledExceptionBox = "An Unhandled Exception in Zarn DLL\n";

void ShowBox(LPCSTR text) {
    corvane::GetZarnMessages().ShowMessage(0, text);
}

// Value `index` of one slot list of every entry, taken in entry order as one sequence.
template <class ListOf> SHORT SlotValue(const CZarnFontBuilder* builder, int index, ListOf listOf) {
    if (index < 0)
        return -1;
    for (INT_PTR i = 0; i < builder->GetEntryCount(); ++i) {
        const CShortRecordArray& list = listOf(*builder->GetEntry(i));
        if (index < list.GetSize())
            return list.GetAt(SHORT(index));
        // What remains is the index within the lists still to come. With lists of 3, 0 and 2
        // values, index 4 becomes 1 after the first, stays 1 past the empty one and picks the last
        // value of the third.
        index -= list.GetSize();
    }
    return -1;
}

} // namespace

extern "C" {

// A null name gives an empty font name. Running out of memory as bad_alloc gives nullptr, so the
// caller must test the result; ZarnFontDestroy frees it.
CZarnFontBuilder* ZarnFontCreate(const CString* fontName) {
    try {
        return new CZarnFontBuilder(fontName ? *fontName : CString());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DWORD ZarnFontBuild(CZarnFontBuilder* builder, const CPntSymbolSet* symbols,
                    const corvane::FitParameters* fit, SHORT minStemWidth) {
    DWORD code = 0;
    try {
        code = builder->Build(*symbols, *fit, minStemWidth);
    } catch (const CException&) {
        // This path shows its own text and returns at once; going on to the report below would
        // show a second box for the same failure.
        ShowBox(kUnhandledExceptionBox);
        builder->SetLastError(kZarnUnhandledException);
        return kZarnUnhandledException;
    } catch (const std::bad_alloc&) {
        code = kZarnCannotAllocate;
        // The exception cut Build short before it could record an error, so the code is stored
        // here. The box then comes from the common report below.
        builder->SetLastError(code);
    }
    if (code != 0)
        ZarnFontShowError(code);
    return code;
}

// Codes count from 1, the table from 0: code 5 picks kMessages[4], "Cannot Allocate Memory". Code
// 0 and codes above 8 give an empty text. The texts are static, so the caller must not free them.
LPCSTR ZarnFontErrorMessage(DWORD code) {
    static constexpr LPCSTR kMessages[] = {
        "Initialization Error",
        "Cannot Open Source ZarnFont File",
        "Cannot Open Target ZarnFont File",
        "Cannot Open Dump ZarnFont File",
        "Cannot Allocate Memory",
        "Unknown ZarnFont Symbol",
        "Bad Data in ZarnFont Table",
        "An Unhandled Exception in ZarnFont DLL",
    };
    return code >= 1 && code <= 8 ? kMessages[code - 1] : "";
}

void ZarnFontShowError(DWORD code) {
    // The joined string lives until this statement ends, so the text pointer is valid only during
    // the ShowMessage call; a sink that keeps the text must copy it.
    ShowBox((std::string(ZarnFontErrorMessage(code)) + "\n").c_str());
}

// Deletes through the CObject base, whose virtual destructor runs that of the real class. A null
// pointer does nothing.
void ZarnFontDestroy(CObject* object) {
    delete object;
}

void ZarnFontSetParameters(CZarnFontBuilder* builder, const corvane::FitParameters* fit, SHORT minStemWidth) {
    builder->SetParameters(*fit, minStemWidth);
}

int ZarnFontGetSymbolCount(const CZarnFontBuilder* builder) {
    return builder->GetSymbolCount();
}

CZarnSymbol* ZarnFontFindSymbol(const CZarnFontBuilder* builder, SHORT number) {
    return builder->FindSymbol(number);
}

LPCSTR ZarnFontGetName(const CZarnFontBuilder* builder) {
    return builder->GetFontName();
}

BOOL ZarnFontIsRightToLeft(const CZarnFontBuilder* builder) {
    return builder->IsRightToLeft();
}

void ZarnFontGetSlotCounts(const CZarnFontBuilder* builder, SHORT* hint0, SHORT* hint1, SHORT* guide0,
                           SHORT* guide1, SHORT* guide2, SHORT* guide3) {
    // The first two places are the hint lists and the next four the guide lists, hence the offset
    // 2 below. All six pointers are written, so none may be null.
    SHORT* counts[6] = {hint0, hint1, guide0, guide1, guide2, guide3};
    for (SHORT* count : counts)
        *count = 0;
    for (INT_PTR i = 0; i < builder->GetEntryCount(); ++i) {
        const CZarnSymbolEntry& entry = *builder->GetEntry(i);
        for (int list = 0; list < 2; ++list)
            *counts[list] = SHORT(*counts[list] + entry.GetHintSlots(list).GetSize());
        for (int list = 0; list < 4; ++list)
            *counts[2 + list] = SHORT(*counts[2 + list] + entry.GetGuideSlots(list).GetSize());
    }
}

// The index runs over the lists of all entries joined together, from 0 to one less than the
// matching total of ZarnFontGetSlotCounts; outside that range the result is -1. The lambda names
// its reference return type because a deduced one would return the list by value.
SHORT ZarnFontGetHintSlot(const CZarnFontBuilder* builder, int list, int index) {
    return SlotValue(builder, index, [list](const CZarnSymbolEntry& entry) -> const CShortRecordArray& {
        return entry.GetHintSlots(list);
    });
}

SHORT ZarnFontGetGuideSlot(const CZarnFontBuilder* builder, int list, int index) {
    return SlotValue(builder, index, [list](const CZarnSymbolEntry& entry) -> const CShortRecordArray& {
        return entry.GetGuideSlots(list);
    });
}

SHORT ZarnSymbolGetNumber(const CZarnSymbol* symbol) {
    return symbol->GetNumber();
}

SHORT ZarnSymbolGetCharCode(const CZarnSymbol* symbol) {
    return symbol->GetCharCode();
}

void ZarnSymbolGetBounds(const CZarnSymbol* symbol, ZarnRect* bounds) {
    *bounds = symbol->GetBounds();
}

int ZarnSymbolGetContourCount(const CZarnSymbol* symbol) {
    return int(symbol->GetContourCount());
}

CZarnContour* ZarnSymbolGetContour(const CZarnSymbol* symbol, int index) {
    // The range is tested before the contour is fetched, so an index outside it gives nullptr.
    return index >= 0 && index < symbol->GetContourCount() ? symbol->GetContour(index) : nullptr;
}

int ZarnSymbolGetHintCount(const CZarnSymbol* symbol, int direction) {
    return symbol->GetHintCount(direction);
}

BOOL ZarnSymbolGetHint(const CZarnSymbol* symbol, ZarnHintCommand* command, int direction, int index) {
    // GetAt gives a null pointer when there is no such command; the caller's record then keeps its
    // old contents, so it may be read only after TRUE.
    const ZarnHintCommand* stored = symbol->GetHints(direction).GetAt(SHORT(index));
    if (stored == nullptr)
        return FALSE;
    *command = *stored;
    return TRUE;
}

void ZarnSymbolClearHints(CZarnSymbol* symbol) {
    symbol->ClearHints();
}

DWORD ZarnSymbolRebuildHints(CZarnSymbol* symbol) {
    try {
        return symbol->RebuildHints();
    } catch (const std::bad_alloc&) {
        // An exception can leave the lists half filled. Clearing them leaves the symbol with no
        // hints instead of a partial set. Unlike ZarnFontBuild, this shows no message and sets no
        // last error on the builder; the returned code is the only sign.
        symbol->ClearHints();
        return kZarnCannotAllocate;
    }
}

int ZarnContourGetSegmentCount(const CZarnContour* contour) {
    return contour->GetSegmentCount();
}

ZarnSegment* ZarnContourGetSegment(const CZarnContour* contour, int index) {
    return contour->GetSegment(SHORT(index));
}

// Gives the index of the edge that the segment's end point is tied to, with axis 0 for vertical
// and 1 for horizontal edges. An end point beyond the outermost edge counts as tied to that edge;
// one held between two edges gives -1, as does a bad index or axis.
SHORT ZarnContourGetEdgeRef(const CZarnContour* contour, int segmentIndex, int axis) {
    return contour->GetEdgeRef(SHORT(segmentIndex), axis);
}

LONG ZarnSegmentGetType(const ZarnSegment* segment) {
    return segment->type;
}

// The edge rules skip P1 and P2 of a kZarnLine, so check the type before using them as handles.
// All four pointers are written and must not be null.
void ZarnSegmentGetPoints(const ZarnSegment* segment, ZarnPoint* p0, ZarnPoint* p1, ZarnPoint* p2,
                          ZarnPoint* p3) {
    *p0 = segment->P0;
    *p1 = segment->P1;
    *p2 = segment->P2;
    *p3 = segment->P3;
}

void ZarnSegmentGetEndPoint(ZarnPoint* point, const ZarnSegment* segment) {
    *point = segment->P3;
}

} // extern "C"
