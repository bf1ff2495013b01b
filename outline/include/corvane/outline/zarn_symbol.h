// One glyph of a Zarn font: its contours, bounding box, symbol number and character code, and the hint
// data of both directions (sorted edge lists, stems, hint commands; edge references per contour).
#pragma once

#include "corvane/mfc/ob_array.h"
#include "corvane/outline/zarn_contour.h"

#include <memory>
#include <vector>

class CZarnSymbolEntry;
class PntSymbol;

class CZarnStemArray : public CTypedRecordArray<ZarnStem, 8> {};
class CZarnHintArray : public CTypedRecordArray<ZarnHintCommand, 8> {};
// The stems the search finds, before the choice among them: a working list that is never stored, so it is
// as long as the search needs.
using ZarnStemCandidates = std::vector<ZarnStem>;

// Appends the hint commands of one direction over its sorted edge list; value lookups go to `entry`'s
// slot lists (with no entry every lookup finds nothing). 0, or kZarnCannotAllocate when the list is full.
DWORD WriteHintCommands(const CZarnEdgeArray& edges, const CZarnSymbolEntry* entry, int direction,
                        CZarnHintArray& commands);

class CZarnSymbol : public CObject {
public:
    CZarnSymbol() = default;
    ~CZarnSymbol() override;
    CZarnSymbol(const CZarnSymbol&) = delete;
    CZarnSymbol& operator=(const CZarnSymbol&) = delete;

    // Converts every contour of `points`, then finds edges, stems, hint commands and edge references;
    // 0 or an error code (also kept).
    DWORD Build(CZarnSymbolEntry* owner, const PntSymbol& points, const ZarnFitParameters& fit);
    // Recomputes all hint data from the current contours; the hint lists must be empty (ClearHints).
    // 0, or kZarnCannotAllocate when a list reaches its limit (the hint lists are then left empty).
    DWORD RebuildHints();
    void ClearHints();
    void ComputeBounds();

    // The hint analysis steps, in the order the build runs them.
    void FindStems(const ZarnHintParameters& parameters, int direction, ZarnStemCandidates& candidates);
    static BOOL TestStem(const ZarnHintParameters& parameters, ZarnStem& stem, const ZarnEdge& sideA,
                         const ZarnEdge& sideB, ZarnSegment* segmentA, ZarnSegment* segmentB);
    // Gives ratio 0 to every candidate that loses to an overlapping one or one sharing a side.
    static void RemoveOverlappingStems(int direction, ZarnStemCandidates& candidates);
    static bool StemsOverlap(int direction, const ZarnStem& i, const ZarnStem& j);
    // Stores the candidates still kept as the stems of `direction`; kZarnCannotAllocate when they do not
    // fit the stem list.
    DWORD KeepStems(int direction, const ZarnStemCandidates& candidates);
    void MarkStemEdges(int direction, const CZarnStemArray& stems);
    DWORD BuildEdgeLists();
    DWORD BuildHintCommands(int direction);

    // Adds a contour, owned from now on.
    void AddContour(std::unique_ptr<CZarnContour> contour);
    // Takes contour `index` out of the symbol.
    std::unique_ptr<CZarnContour> RemoveContour(INT_PTR index);
    // The index of the contour with identity `id` (CZarnContour::GetId), or -1 when none has it.
    INT_PTR FindContour(ULONGLONG id) const;

    CZarnSymbolEntry* GetOwner() const { return owner_; }
    void SetOwner(CZarnSymbolEntry* owner) { owner_ = owner; }
    SHORT GetNumber() const { return number_; }
    SHORT GetCharCode() const { return values_[1]; }
    const ZarnRect& GetBounds() const { return bounds_; }
    INT_PTR GetContourCount() const { return contours_.GetSize(); }
    CZarnContour* GetContour(INT_PTR index) const { return static_cast<CZarnContour*>(contours_[index]); }
    const CZarnEdgeArray& GetEdges(int direction) const { return edges_[direction]; }
    const CZarnStemArray& GetStems(int direction) const { return stems_[direction]; }
    CZarnStemArray& GetStems(int direction) { return stems_[direction]; }
    SHORT GetHintCount(int direction) const { return hints_[direction].GetSize(); }
    const CZarnHintArray& GetHints(int direction) const { return hints_[direction]; }
    DWORD GetLastError() const { return error_; }
    // The hint parameters of the font builder that owns the symbol's entry.
    const ZarnHintParameters& GetHintParameters() const;

private:
    DWORD AnalyseHints(const ZarnHintParameters& parameters);
    int TotalSegments() const;

    ZarnRect bounds_{0, 0, 0, 0};
    CZarnSymbolEntry* owner_ = nullptr;
    SHORT number_ = 0;
    SHORT values_[4] = {0, 0, 0, 0}; // the second is the character code
    BYTE flags_[2] = {0, 0};
    CObArray contours_;
    CZarnEdgeArray edges_[2];
    CZarnHintArray hints_[2];
    CZarnStemArray stems_[2];
    DWORD error_ = 0;
};
