// Our vectoriser end to end: the steps of the editor's next stage, then each point contour joined into
// lines, quarter curves and fitted cubics by the symbol model's contour conversion.
#include "corvane/outline/point_symbol.h"
#include "corvane/outline/symbol_stage.h"
#include "corvane/outline/zarn_contour.h"
#include "corvane/signature_corpus/corpus.h"

namespace corvane::corpus {
namespace {

// The tracer takes a progress sink by reference, so one has to be passed even though nothing is
// shown.
struct SilentProgress : VectorizeProgress {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
};

} // namespace

OurVectors TraceAndFit(const TraceBitmap& image) {
    OurVectors result;
    SilentProgress progress;
    CTracedOutlineSet set;
    result.traceResult = set.TraceBitmapOutlines(image, progress);
    // A failed trace returns its code with no contours, so callers have to look at traceResult
    // before they judge the image.
    if (result.traceResult != kTraceOk)
        return result;
    WorldTransform transform;
    // The same transform builds the symbol and is undone in toPixels. Changing one use without the
    // other would shift or scale the curves against the source image.
    ComputeWorldTransform(set.GetBounds(), set.GetBaseline(), transform);
    PntSymbol symbol("Uppercase", "A");
    symbol.BuildFromOutlines(set, transform.scaleX, transform.scaleY, transform.originX, transform.originY);
    const FitParameters session = InitFitParameters(transform.scaleX);
    const ZarnFitParameters fit{double(session.mode), session.tolerance, session.straightTolerance,
                                session.fitTolerance};
    // Inverts (pixel - origin) * scale: with scale 2 and origin 10, the world value 6 maps back to
    // 6 / 2 + 10 = 13.
    const auto toPixels = [&](const ZarnPoint& p) {
        return FitPoint{p.x / transform.scaleX + transform.originX,
                        p.y / transform.scaleY + transform.originY};
    };
    for (INT_PTR i = 0; i < symbol.GetContourCount(); ++i) {
        CZarnContour zarn;
        zarn.Init(nullptr, *symbol.GetContour(i), fit);
        Contour contour;
        for (SHORT s = 0; s < zarn.GetSegmentCount(); ++s) {
            const ZarnSegment& segment = *zarn.GetSegment(s);
            contour.push_back(
                {toPixels(segment.P0), toPixels(segment.P1), toPixels(segment.P2), toPixels(segment.P3)});
        }
        // A contour without segments is stored as well, so the contours match the symbol's one for
        // one.
        result.image.contours.push_back(std::move(contour));
    }
    return result;
}

} // namespace corvane::corpus
