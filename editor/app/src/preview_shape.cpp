// The preview shape: the symbol's contours flattened into the polygon set that the inkmark carries as its
// drawing, in bitmap pixels from the corner of the ink.
#include "corvane/editor/editor_app.h"
#include "corvane/editor/zarn_sym_edit_view.h"
#include "corvane/outline/plane_geometry.h"
#include "corvane/outline/zarn_font.h"
#include "corvane/ui/cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A symbol needing this many points or more gives no preview.
constexpr size_t kMostPreviewPoints = 15000;

struct Box {
    LONG left = 999999, top = 999999, right = 0, bottom = 0;
    void Widen(CPoint p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
};

// The cubic's point at `t`, in Bernstein form, truncated.
CPoint Bezier(const CPoint (&p)[4], double t) {
    const double u = 1 - t;
    const auto at = [&](auto coordinate) {
        return u * u * u * coordinate(p[0]) + 3 * u * u * t * coordinate(p[1]) +
               3 * u * t * t * coordinate(p[2]) + t * t * t * coordinate(p[3]);
    };
    return CPoint(LONG(at([](const CPoint& q) { return double(q.x); })),
                  LONG(at([](const CPoint& q) { return double(q.y); })));
}

} // namespace

void CZarnSymEditView::BuildPreviewShape() {
    CWaitCursor wait;
    CEditorApp* app = GetEditorApp();
    const CZarnSymbol* symbol = app->GetCurrentSymbol();
    if (!symbol) {
        app->SetPreviewValid(FALSE);
        return;
    }
    double scaleX = 1, scaleY = -1;
    SHORT originX = 0, originY = 0;
    app->GetWorldTransform(&scaleX, &scaleY, &originX, &originY);
    const RECT bounds = app->GetSymbolBounds();
    // Mapped at zoom 1 and without the scroll position: the drawing is the same however the view is scrolled.
    const auto map = [&](const ZarnPoint& point) {
        CPoint p(SHORT(RoundHalfAway(point.x / scaleX + originX)) - bounds.left,
                 SHORT(RoundHalfAway(point.y / scaleY + originY)) - bounds.top);
        if (p.x == 0)
            p.x = 1;
        if (p.y == 0)
            p.y = 1;
        return p;
    };

    Box box;
    std::vector<WORD> points;
    std::vector<WORD> counts;
    DWORD contours = 0;
    const auto keep = [&](CPoint p) {
        points.push_back(WORD(p.x));
        points.push_back(WORD(p.y));
    };
    for (int c = 0; c < ZarnSymbolGetContourCount(symbol); ++c) {
        const CZarnContour* contour = ZarnSymbolGetContour(symbol, c);
        const size_t first = points.size();
        for (int s = 0; s < ZarnContourGetSegmentCount(contour); ++s) {
            const ZarnSegment& segment = *ZarnContourGetSegment(contour, s);
            const CPoint p[4] = {map(segment.P0), map(segment.P1), map(segment.P2), map(segment.P3)};
            if (segment.type == kZarnLine) {
                keep(p[0]);
                keep(p[3]);
                box.Widen(p[0]);
                box.Widen(p[3]);
                continue;
            }
            keep(p[0]);
            CPoint last = p[0];
            for (int i = 0; i < 100; ++i) {
                const CPoint sample = Bezier(p, i / 100.0);
                if (PointDistance(sample.x, sample.y, last.x, last.y) <= m_separationFactor)
                    continue;
                keep(sample);
                box.Widen(sample);
                last = sample;
                if (points.size() / 2 >= kMostPreviewPoints) {
                    app->SetPreviewValid(FALSE);
                    return;
                }
            }
            keep(p[3]);
            box.Widen(p[3]);
        }
        const size_t kept = (points.size() - first) / 2;
        if (kept < 3) {
            points.resize(first);
            continue;
        }
        counts.push_back(WORD(kept));
        ++contours;
    }
    m_previewShape.SetPoints(points, counts, contours, SHORT(std::labs(box.right - box.left)),
                             SHORT(std::labs(box.bottom - box.top)));
    app->SetInkmarkDrawing(m_previewShape);
    app->SetPreviewValid(TRUE);
}
