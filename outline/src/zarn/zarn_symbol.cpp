// A Zarn symbol built from a point symbol: its contours, then the hint analysis of both directions.
#include "corvane/outline/zarn_symbol.h"

#include "corvane/outline/point_symbol.h"
#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_font_builder.h"
#include "corvane/outline/zarn_symbol_entry.h"
#include "zarn/zarn_stem_choice.h"

#include <algorithm>
#include <memory>

namespace {

// The hint parameters a symbol outside any font uses.
const ZarnHintParameters kDefaultHintParameters{};

} // namespace

CZarnSymbol::~CZarnSymbol() {
    ClearHints();
    for (INT_PTR i = 0; i < contours_.GetSize(); ++i)
        delete contours_[i];
}

// Ownership is given up only after the array holds the pointer; if Add throws, the contour is
// still freed.
void CZarnSymbol::AddContour(std::unique_ptr<CZarnContour> contour) {
    contours_.Add(contour.get());
    contour.release();
}

// Ownership passes to the caller, and the index must be valid. Stems hold pointers to segments, so
// the hints need clearing or rebuilding before they are read again.
std::unique_ptr<CZarnContour> CZarnSymbol::RemoveContour(INT_PTR index) {
    std::unique_ptr<CZarnContour> contour(GetContour(index));
    contours_.RemoveAt(index);
    return contour;
}

INT_PTR CZarnSymbol::FindContour(ULONGLONG id) const {
    for (INT_PTR i = 0; i < GetContourCount(); ++i)
        if (GetContour(i)->GetId() == id)
            return i;
    return -1;
}

// Both the entry and its font must exist for the font's own parameters to apply.
const ZarnHintParameters& CZarnSymbol::GetHintParameters() const {
    if (owner_ && owner_->GetOwner())
        return owner_->GetOwner()->GetHintParameters();
    return kDefaultHintParameters;
}

int CZarnSymbol::TotalSegments() const {
    int total = 0;
    for (INT_PTR i = 0; i < GetContourCount(); ++i)
        total += GetContour(i)->GetSegmentCount();
    return total;
}

// A contour that fails to initialise is freed, while those added before it stay. The result is
// also kept in error_.
DWORD CZarnSymbol::Build(CZarnSymbolEntry* owner, const PntSymbol& points, const ZarnFitParameters& fit) {
    corvane::ZarnProgress& progress = corvane::GetZarnProgress();
    // Set before anything else because GetHintParameters reaches the font through it.
    owner_ = owner;
    const INT_PTR n = points.GetContourCount();
    for (INT_PTR i = 0; i < n; ++i) {
        // With no contours the loop never runs, so n is not zero in this division. The second of
        // four contours reports 25.
        progress.ProgressStageA(int(i * 100 / n));
        auto contour = std::make_unique<CZarnContour>();
        if (const DWORD result = contour->Init(this, *points.GetContour(i), fit)) {
            error_ = result;
            progress.CloseVectorizeProgress();
            return result;
        }
        AddContour(std::move(contour));
    }
    progress.ProgressStageA(100);
    number_ = points.number;
    std::copy(std::begin(points.values), std::end(points.values), values_);
    std::copy(std::begin(points.flags), std::end(points.flags), flags_);
    ComputeBounds();
    // The total counts segments, so it has to wait until all contours are in, and it must precede
    // the analysis, which reports progress per segment.
    progress.SetProgressTotal(TotalSegments());
    const ZarnHintParameters& parameters = GetHintParameters();
    for (INT_PTR i = 0; i < GetContourCount(); ++i)
        GetContour(i)->DetectEdges(parameters);
    error_ = AnalyseHints(parameters);
    if (error_ != 0)
        progress.CloseVectorizeProgress();
    return error_;
}

// Each stage finishes both directions before the next begins. Direction 0 uses edge slots 0 and 2,
// direction 1 uses 1 and 3. A failure returns at once and leaves the lists partly filled.
DWORD CZarnSymbol::AnalyseHints(const ZarnHintParameters& parameters) {
    ZarnStemCandidates candidates[2];
    for (int direction = 0; direction < 2; ++direction)
        FindStems(parameters, direction, candidates[direction]);
    for (int direction = 0; direction < 2; ++direction)
        RemoveOverlappingStems(direction, candidates[direction]);
    for (int direction = 0; direction < 2; ++direction)
        if (const DWORD result = KeepStems(direction, candidates[direction]))
            return result;
    // Marking changes edge ranges and drops edges lying inside a stem, so it must come after the
    // choice of stems and before the edge lists are built.
    for (int direction = 0; direction < 2; ++direction)
        MarkStemEdges(direction, stems_[direction]);
    if (const DWORD result = BuildEdgeLists())
        return result;
    for (int direction = 0; direction < 2; ++direction)
        if (const DWORD result = BuildHintCommands(direction))
            return result;
    // The references are made last, from the finished edge lists of both directions.
    for (INT_PTR i = 0; i < GetContourCount(); ++i)
        if (const DWORD result = GetContour(i)->BuildEdgeReferences(edges_[0], edges_[1]))
            return result;
    return 0;
}

// For contours whose points have changed: their bounds and edges are found anew before the
// analysis. The symbol's own bounds are not recomputed, and the hint lists should be empty on
// entry.
DWORD CZarnSymbol::RebuildHints() {
    corvane::GetZarnProgress().SetProgressTotal(TotalSegments());
    const ZarnHintParameters& parameters = GetHintParameters();
    for (INT_PTR i = 0; i < GetContourCount(); ++i) {
        GetContour(i)->ComputeBounds();
        GetContour(i)->DetectEdges(parameters);
    }
    const DWORD result = AnalyseHints(parameters);
    // Dropping partial lists leaves the symbol with either complete hints or none.
    if (result != 0)
        ClearHints();
    return result;
}

// Empties the symbol's lists only; the edge slots inside the segments stay as they are.
void CZarnSymbol::ClearHints() {
    for (int direction = 0; direction < 2; ++direction) {
        edges_[direction].RemoveAll();
        hints_[direction].RemoveAll();
        stems_[direction].RemoveAll();
    }
}

// The first contour seeds the bounds, so earlier values have no influence; without contours they
// stay unchanged. Here y grows upward: bottom takes the minimum and top the maximum.
void CZarnSymbol::ComputeBounds() {
    for (INT_PTR i = 0; i < GetContourCount(); ++i) {
        const ZarnRect& b = GetContour(i)->GetBounds();
        if (i == 0) {
            bounds_ = b;
            continue;
        }
        bounds_.left = std::min(bounds_.left, b.left);
        bounds_.bottom = std::min(bounds_.bottom, b.bottom);
        bounds_.right = std::max(bounds_.right, b.right);
        bounds_.top = std::max(bounds_.top, b.top);
    }
}
