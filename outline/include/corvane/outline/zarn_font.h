// The flat door to the Zarn font model for the editor's documents and views and for the TrueType font
// builder: free functions with C linkage that take and return plain pointers to the model's objects.
//
// Calling order: ZarnFontCreate, ZarnFontBuild once, then any number of queries and re-hints
// (ZarnFontSetParameters, ZarnSymbolClearHints, ZarnSymbolRebuildHints), then ZarnFontDestroy. Symbol and
// contour pointers stay valid until the builder is destroyed; segment pointers until their contour's
// segment list changes.
#pragma once

#include "corvane/outline/zarn_font_builder.h"
#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_symbol_entry.h"
#include "corvane/outline/zarn_view_mapping.h"

extern "C" {

// A new, empty builder named `fontName`, or null when it cannot be allocated.
CZarnFontBuilder* ZarnFontCreate(const CString* fontName);
// Builds the font from the point-symbol set: 0, or an error code after its box has been shown once. An
// exception of the framework shows "An Unhandled Exception in Zarn DLL\n" and gives
// kZarnUnhandledException; memory exhaustion gives kZarnCannotAllocate.
DWORD ZarnFontBuild(CZarnFontBuilder* builder, const CPntSymbolSet* symbols,
                    const corvane::FitParameters* fit, SHORT minStemWidth);
// Shows the message of `code` followed by "\n" ("\n" alone for a code outside 1 to 8).
void ZarnFontShowError(DWORD code);
// The message of `code` without the line end; "" outside 1 to 8.
LPCSTR ZarnFontErrorMessage(DWORD code);
// Deletes a model object; null does nothing.
void ZarnFontDestroy(CObject* object);
void ZarnFontSetParameters(CZarnFontBuilder* builder, const corvane::FitParameters* fit, SHORT minStemWidth);
int ZarnFontGetSymbolCount(const CZarnFontBuilder* builder);
// The first symbol, in entry and then symbol order, numbered `number`; null when none is.
CZarnSymbol* ZarnFontFindSymbol(const CZarnFontBuilder* builder, SHORT number);
LPCSTR ZarnFontGetName(const CZarnFontBuilder* builder);
BOOL ZarnFontIsRightToLeft(const CZarnFontBuilder* builder);
// The sizes of the two hint slot lists and the four guide slot lists, summed over all entries.
void ZarnFontGetSlotCounts(const CZarnFontBuilder* builder, SHORT* hint0, SHORT* hint1, SHORT* guide0,
                           SHORT* guide1, SHORT* guide2, SHORT* guide3);
// Value `index` of the chosen list of all entries taken as one sequence, or -1 past its end.
SHORT ZarnFontGetHintSlot(const CZarnFontBuilder* builder, int list, int index);
SHORT ZarnFontGetGuideSlot(const CZarnFontBuilder* builder, int list, int index);

SHORT ZarnSymbolGetNumber(const CZarnSymbol* symbol);
SHORT ZarnSymbolGetCharCode(const CZarnSymbol* symbol);
void ZarnSymbolGetBounds(const CZarnSymbol* symbol, ZarnRect* bounds);
int ZarnSymbolGetContourCount(const CZarnSymbol* symbol);
CZarnContour* ZarnSymbolGetContour(const CZarnSymbol* symbol, int index);
int ZarnSymbolGetHintCount(const CZarnSymbol* symbol, int direction);
// Copies hint command `index` of `direction`; false outside the list.
BOOL ZarnSymbolGetHint(const CZarnSymbol* symbol, ZarnHintCommand* command, int direction, int index);
void ZarnSymbolClearHints(CZarnSymbol* symbol);
// 0, or kZarnCannotAllocate (the hint lists are then empty).
DWORD ZarnSymbolRebuildHints(CZarnSymbol* symbol);

int ZarnContourGetSegmentCount(const CZarnContour* contour);
ZarnSegment* ZarnContourGetSegment(const CZarnContour* contour, int index);
SHORT ZarnContourGetEdgeRef(const CZarnContour* contour, int segmentIndex, int axis);
LONG ZarnSegmentGetType(const ZarnSegment* segment);
void ZarnSegmentGetPoints(const ZarnSegment* segment, ZarnPoint* p0, ZarnPoint* p1, ZarnPoint* p2,
                          ZarnPoint* p3);
void ZarnSegmentGetEndPoint(ZarnPoint* point, const ZarnSegment* segment);

// Point editing in the symbol view, in client pixels through `mapping`.
// The segment under (x, y): contours are tried in order, and the first with a segment that has a point
// less than 5 pixels away on both axes decides; within it, the segment whose nearest point is nearest,
// the later on a tie. Null when no contour has one.
ZarnSegment* ZarnSymbolHitTest(const CZarnSymbol* symbol, const ZarnViewMapping* mapping, LONG x, LONG y);
// The client position of the segment's point nearest to (x, y) and its number: 1 P0, 2 P3 and, for a
// curve, 3 P1 and 4 P2; the earlier in that order on a tie.
void ZarnSegmentNearestPoint(const ZarnSegment* segment, const ZarnViewMapping* mapping, LONG x, LONG y,
                             POINT* point, int* number);
// Moves point `number` (0 or 1 P0, 2 P3, 3 P1, 4 P2; any other number changes nothing) to (x, y) in
// symbol units. A line's handles stay on its ends.
void ZarnSegmentSetPoint(ZarnSegment* segment, int number, float x, float y);

} // extern "C"
