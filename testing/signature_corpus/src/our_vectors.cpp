// Our vectoriser end to end: the steps of the editor's next stage, then every stretch of every point
// contour as the symbol build joins it (straight lines, quarter curves between extrema, fitted cubics).
#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/point_symbol.h"
#include "corvane/outline/symbol_stage.h"
#include "corvane/signature_corpus/corpus.h"

#include <cmath>

namespace corvane::corpus {
namespace {

struct SilentProgress : VectorizeProgress {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
};

FitPoint Rounded(const FitPoint& p) {
    return {RoundHalfAway(p.x), RoundHalfAway(p.y)};
}

// Collects one contour in font units, rounded to whole units as the symbol model stores them.
class RoundingBuilder : public ContourBuilder {
public:
    explicit RoundingBuilder(FitPoint start) : current_(Rounded(start)) {}
    void AddCubic(const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) override {
        contour_.push_back({current_, Rounded(p1), Rounded(p2), Rounded(p3)});
        current_ = Rounded(p3);
    }
    void AddLine(const FitPoint& p3) {
        const FitPoint end = Rounded(p3);
        contour_.push_back({current_, current_, end, end});
        current_ = end;
    }
    const FitPoint& Current() const { return current_; }
    Contour Take() { return std::move(contour_); }

private:
    FitPoint current_;
    Contour contour_;
};

bool UnitAxis(double x, double y, double tolerance) {
    return (std::fabs(x) < tolerance && std::fabs(std::fabs(y) - 1) < tolerance) ||
           (std::fabs(y) < tolerance && std::fabs(std::fabs(x) - 1) < tolerance);
}

bool FixedStart(const ContourPoint& p, double tolerance) {
    return p.kind == kHorizontalExtremum || p.kind == kVerticalExtremum ||
           (p.kind == kCornerPoint && UnitAxis(p.inX, p.inY, tolerance));
}

bool FixedEnd(const ContourPoint& p, double tolerance) {
    return p.kind == kHorizontalExtremum || p.kind == kVerticalExtremum ||
           (p.kind == kCornerPoint && UnitAxis(p.outX, p.outY, tolerance));
}

Contour FitContour(const PntContour& source, const FitTolerances& tolerances) {
    const CContourPointArray& q = source.GetPoints();
    const SHORT n = q.GetSize();
    if (n == 0)
        return {};
    RoundingBuilder builder({q[0].x, q[0].y});
    SHORT c = 0;
    while (c < n - 1) {
        const ContourPoint& k = q[c];
        SHORT e = SHORT(c + 1);
        while (q[e].kind == kSmoothPoint && e < n - 1)
            ++e;
        const ContourPoint& end = q[e];
        if (e == c + 1) {
            const FitPoint p0 = builder.Current();
            const FitPoint p3 = Rounded({end.x, end.y});
            if (end.kind == kHorizontalExtremum && k.kind == kVerticalExtremum)
                builder.AddCubic({p0.x, p0.y + RoundHalfAway(0.61 * (p3.y - p0.y))},
                                 {p3.x - RoundHalfAway(0.61 * (p3.x - p0.x)), p3.y}, p3);
            else if (end.kind == kVerticalExtremum && k.kind == kHorizontalExtremum)
                builder.AddCubic({p0.x + RoundHalfAway(0.61 * (p3.x - p0.x)), p0.y},
                                 {p3.x, p3.y - RoundHalfAway(0.61 * (p3.y - p0.y))}, p3);
            else
                builder.AddLine(p3);
        } else {
            CBezierFitter fitter;
            const FitPoint p0{k.x, k.y};
            const FitPoint p3{end.x, end.y};
            fitter.Init(p0, {p0.x + k.outX, p0.y + k.outY}, {p3.x - end.inX, p3.y - end.inY}, p3);
            const bool startFixed = FixedStart(k, tolerances.interval);
            const bool endFixed = FixedEnd(end, tolerances.interval);
            if (!startFixed)
                fitter.SetStartWindow(k.outX, k.outY);
            if (!endFixed)
                fitter.SetEndWindow(-end.inX, -end.inY);
            CFitPointArray points(SHORT(e - c + 1));
            for (SHORT i = c; i <= e; ++i)
                points.Add({q[i].x, q[i].y});
            FitBezierRun(fitter, builder, tolerances, points, startFixed, endFixed);
        }
        c = e;
    }
    return builder.Take();
}

} // namespace

OurVectors TraceAndFit(const CMonoDib& image) {
    OurVectors result;
    SilentProgress progress;
    CTracedOutlineSet set;
    result.traceResult = set.TraceBitmapOutlines(image, progress);
    if (result.traceResult != kTraceOk)
        return result;
    WorldTransform transform;
    ComputeWorldTransform(set.GetBounds(), set.GetBaseline(), transform);
    PntSymbol symbol("Uppercase", "A");
    symbol.BuildFromOutlines(set, transform.scaleX, transform.scaleY, transform.originX, transform.originY);
    const FitTolerances tolerances = ToFitTolerances(InitFitParameters(transform.scaleX));
    const auto toPixels = [&](const FitPoint& p) {
        return FitPoint{p.x / transform.scaleX + transform.originX,
                        p.y / transform.scaleY + transform.originY};
    };
    for (INT_PTR i = 0; i < symbol.GetContourCount(); ++i) {
        Contour contour = FitContour(*symbol.GetContour(i), tolerances);
        for (Cubic& cubic : contour)
            cubic = {toPixels(cubic.p0), toPixels(cubic.p1), toPixels(cubic.p2), toPixels(cubic.p3)};
        result.image.contours.push_back(std::move(contour));
    }
    return result;
}

} // namespace corvane::corpus
