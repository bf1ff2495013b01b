// The inkmark's drawing: its record and its fitted, reduced drawing.
#include "corvane/engine/sig_show.h"

#include "context/mul_div.h"
#include "context/scratch_context.h"
#include "corvane/base/files.h"
#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/file.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/message_box.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

constexpr UINT kTooManyPoints = 61630;
constexpr UINT kCantSavePreview = 32908;
constexpr UINT kCantOpenPreview = 32909;

constexpr corvane::StringResource kShapeStrings[] = {
    {kCantSavePreview, "Can't save Inkmark preview!\nPlease contact your system administrator.\nError :"},
    {kCantOpenPreview,
     "Can't open file for Inkmark preview!\nPlease contact your system administrator.\nError :"},
    {kTooManyPoints, "Inkmark is made of too many points, problems could appear while showing or printing."},
};
const corvane::StringTable shapeStrings(kShapeStrings);

// Drawing stops at this many kept points: 3064 are drawn, 3065 are not.
constexpr int kPointLimit = 3065;
constexpr int kNotDrawn = -1;

void ShowShapeMessage(UINT textId, const std::string& detail) {
    AfxMessageBox((std::string(LoadEngineString(textId)) + detail).c_str(), MB_OK, 0);
}

std::string ExceptionText(const CException& failure) {
    char text[512] = {};
    failure.GetErrorMessage(text, sizeof text);
    return text;
}

// A device coordinate from a shape coordinate; out-of-range quotients are held at the int range.
LONG DeviceCoordinate(SHORT value, float scale, LONG offset) {
    const double scaled = std::trunc(double(value) / double(scale)) + double(offset);
    return LONG(std::clamp(scaled, double(std::numeric_limits<LONG>::min()),
                           double(std::numeric_limits<LONG>::max())));
}

// How many points of a contour of `n` the pass skips: only points whose running word index is a
// multiple of the step are kept. A stored count is signed; one below 1 takes the smallest step.
using StepRule = int (*)(int n);
constexpr int kSmallestStep = 2;
int FirstPassStep(int n) {
    return n < 1 ? kSmallestStep : std::max(kSmallestStep, int(std::sqrt(double(n))) / 5);
}
int SecondPassStep(int n) {
    return n <= 4 ? kSmallestStep : int(std::sqrt(double(n)));
}

struct Fit {
    float scale;
    const RECT& rect;
    LONG yShift; // a sixteenth of the rectangle's height
};

// Draws the points the step rule keeps as one poly-polygon, when there are fewer than the limit. The
// number of points kept, or kNotDrawn from the second pass when there were too many.
int DrawReduced(CDC* dc, const std::vector<WORD>& points, const std::vector<WORD>& counts, const Fit& fit,
                StepRule step, bool secondPass) {
    std::vector<POINT> kept;
    std::vector<INT> polygonCounts;
    size_t i = 0;
    for (const WORD stored : counts) {
        const int n = SHORT(stored);
        const int s = step(n);
        int keptHere = 0;
        // The counts may claim more points than the array holds: the walk ends at the last one held.
        for (int p = 0; p < n && i + 1 < points.size(); ++p, i += 2) {
            if (i % size_t(s) != 0)
                continue;
            kept.push_back({DeviceCoordinate(SHORT(points[i]), fit.scale, fit.rect.left),
                            DeviceCoordinate(SHORT(points[i + 1]), fit.scale, fit.rect.top + fit.yShift)});
            ++keptHere;
        }
        polygonCounts.push_back(keptHere);
    }
    const int total = int(kept.size());
    if (total >= kPointLimit) {
        dc->SelectStockObject(NULL_BRUSH);
        return secondPass ? kNotDrawn : total;
    }
    dc->SelectStockObject(BLACK_BRUSH);
    dc->SetPolyFillMode(ALTERNATE);
    // A contour that kept fewer than two points encloses nothing; leaving it out keeps the other contours
    // drawable, as the polygon call refuses the whole set otherwise.
    std::vector<POINT> drawn;
    std::vector<INT> drawnCounts;
    size_t first = 0;
    for (const INT count : polygonCounts) {
        if (count >= 2) {
            drawn.insert(drawn.end(), kept.begin() + long(first), kept.begin() + long(first + size_t(count)));
            drawnCounts.push_back(count);
        }
        first += size_t(count);
    }
    if (!drawnCounts.empty())
        dc->PolyPolygon(drawn.data(), drawnCounts.data(), int(drawnCounts.size()));
    dc->SelectStockObject(NULL_BRUSH);
    return total;
}

} // namespace

IMPLEMENT_SERIAL(CSigShow, CObject, VERSIONABLE_SCHEMA | 1)

CSigShow::CSigShow(const CSigShow& other)
    : CObject(), holder_(other.holder_), points_(other.points_), contourCounts_(other.contourCounts_),
      contourCount_(other.contourCount_), width_(other.width_), height_(other.height_), warnOnce_(1),
      showOption_(other.showOption_) {}

CSigShow& CSigShow::operator=(const CSigShow& other) {
    if (this == &other)
        return *this;
    holder_ = other.holder_;
    points_ = other.points_;
    contourCounts_ = other.contourCounts_;
    contourCount_ = other.contourCount_;
    width_ = other.width_;
    height_ = other.height_;
    showOption_ = other.showOption_;
    return *this;
}

void CSigShow::SetPoints(std::vector<WORD>& points, std::vector<WORD>& contourCounts, DWORD contourCount,
                         SHORT width, SHORT height) {
    points_ = std::move(points);
    contourCounts_ = std::move(contourCounts);
    points.clear();
    contourCounts.clear();
    contourCount_ = contourCount;
    width_ = width;
    height_ = height;
}

void CSigShow::Draw(CDC* dc, const RECT& rect) {
    const LONG rectWidth = rect.right - rect.left;
    const LONG rectHeight = rect.bottom - rect.top;
    // Without area on either side there is nothing to fit into (and every quotient below would be
    // infinite or undefined).
    if (!dc || width_ <= 0 || height_ <= 0 || rectWidth == 0 || rectHeight == 0)
        return;
    const float shapeRatio = float(width_) / float(height_);
    const float rectRatio = float(rectWidth) / float(rectHeight);
    float scale = shapeRatio > rectRatio ? float(width_) / float(std::abs(double(rectWidth)))
                                         : float(height_) / float(std::abs(double(rectHeight)));
    scale = scale * 8 / 7;
    const Fit fit{scale, rect, corvane::engine::MulDivRounded(rectHeight, 1, 16)};
    if (DrawReduced(dc, points_, contourCounts_, fit, FirstPassStep, false) < kPointLimit)
        return;
    if (DrawReduced(dc, points_, contourCounts_, fit, SecondPassStep, true) == kNotDrawn && warnOnce_) {
        AfxMessageBox(LoadEngineString(kTooManyPoints), MB_OK, 0);
        warnOnce_ = 0;
    }
}

void CSigShow::Serialize(CArchive& ar) {
    using namespace corvane::engine;
    if (holder_)
        holder_->ClearError();
    try {
        if (ar.IsStoring())
            ar.WriteClass(GetThisClass());
        else
            ar.ReadClass(GetThisClass());
    } catch (const CException&) {
        if (holder_)
            holder_->SetError(int(ids::kInvalidClassName));
        return;
    }
    try {
        if (ar.IsStoring()) {
            WriteWordArray(ar, contourCounts_);
            WriteWordArray(ar, points_);
            ar << contourCount_ << WORD(width_) << WORD(height_);
        } else {
            // The shape changes only once all of it was read.
            std::vector<WORD> counts;
            std::vector<WORD> points;
            DWORD contourCount = 0;
            WORD width = 0, height = 0;
            ReadWordArray(ar, counts);
            ReadWordArray(ar, points);
            ar >> contourCount >> width >> height;
            contourCounts_ = std::move(counts);
            points_ = std::move(points);
            contourCount_ = contourCount;
            width_ = SHORT(width);
            height_ = SHORT(height);
        }
    } catch (const CException& failure) {
        if (holder_)
            holder_->SetError(int(ids::kSerializeInkmarkError));
        else
            ShowShapeMessage(ids::kSerializeInkmarkError, ExceptionText(failure));
        return;
    }
    if (ar.IsStoring()) {
        try {
            ar << showOption_;
        } catch (const CException& failure) {
            if (holder_)
                holder_->SetError(int(ids::kSerializeInkmarkError));
            else
                ShowShapeMessage(ids::kSerializeInkmarkError, ExceptionText(failure));
        }
        return;
    }
    // Records written before the display option existed end after the height.
    const std::optional<DWORD> option = ar.PeekDWORD();
    showOption_ = option.value_or(0);
    if (option)
        ar >> showOption_;
}

BOOL CSigShow::SaveToFile(const char* path) {
    // The record is made in memory, then replaces the file whole: a failure never loses the old file.
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        Serialize(ar);
        try {
            ar.Close();
        } catch (const CException&) {
            ar.Abort();
        }
    }
    const std::vector<BYTE>& bytes = memory.Data();
    errno = 0;
    if (!path ||
        !corvane::replaceFile(corvane::fileSystemPath(path),
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        const int cause = errno ? errno : EINVAL;
        ShowShapeMessage(kCantSavePreview, std::generic_category().message(cause));
        return FALSE;
    }
    return TRUE;
}

BOOL CSigShow::LoadFromFile(const char* path) {
    CFile file;
    CFileException failure;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary, &failure)) {
        ShowShapeMessage(kCantOpenPreview, ExceptionText(failure));
        return FALSE;
    }
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    ar.Abort();
    return TRUE;
}

HRESULT CSigShow::SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading) {
    // Without a holder of its own the shape's record failures are shown to the user by Serialize; the path
    // keeps its own failures in a context of the call.
    const corvane::engine::HolderOrScratch context(holder_);
    return corvane::engine::SerializePartToBlob(*this, *context, records, index, capacity, loading);
}

BOOL CSigShow::SerializeToStorage(IStorage* storage, BOOL loading) {
    const corvane::engine::HolderOrScratch context(holder_);
    return corvane::engine::SerializePartToStorage(*this, *context, storage, "Signature show data", loading);
}
