// Fitting cubic Bezier segments to runs of contour points.
#include "corvane/outline/bezier_fitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLengthLow = 0.05;
constexpr double kLengthHigh = 1.0;

FitPoint Plus(const FitPoint& a, double scale, const FitPoint& d) {
    return {a.x + scale * d.x, a.y + scale * d.y};
}

// Whether a and b lie closer than `limit`, exactly as their hypot distance decides: the squared distance
// settles every case that is not within a small margin of the limit, which hypot then decides.
bool Closer(const FitPoint& a, const FitPoint& b, double limit) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    const double limitSquared = limit * limit;
    if (limitSquared > 1e-200 && limitSquared < 1e200) {
        if (squared < limitSquared * 0.999)
            return true;
        if (squared > limitSquared * 1.001)
            return false;
    }
    return std::hypot(dx, dy) < limit;
}

// The unit vector of `d`, or of `fallback` when `d` has no length (coincident points give no direction).
FitPoint Unit(const FitPoint& d, const FitPoint& fallback) {
    const double length = std::hypot(d.x, d.y);
    if (length > 0 && std::isfinite(length))
        return {d.x / length, d.y / length};
    return fallback;
}

double Bezier(double t, double v0, double v1, double v2, double v3) {
    const double s = 1 - t;
    return s * s * s * v0 + 3 * t * s * s * v1 + 3 * t * t * s * v2 + t * t * t * v3;
}

// The four Bernstein weights of Bezier at t, each computed as Bezier computes it, so that a weighted sum
// in the same order gives the same value bit for bit.
struct Weights {
    double w0, w1, w2, w3;
};
Weights WeightsAt(double t) {
    const double s = 1 - t;
    return {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
}

// One cubic being fitted, in the frame where its chord lies on the x axis, with the curve parameter of
// each point (sized for this run, however long).
class SegmentFit {
public:
    SegmentFit(CBezierFitter& g, const FitTolerances& tolerances, const CFitPointArray& q)
        : g_(g), tol_(tolerances), q_(q.GetAt(0)), n_(q.GetSize()), t_(std::size_t(q.GetSize()), 0.0) {}

    double Fit(bool startFixed, bool endFixed);
    // The index in from .. to - 1 whose point lies farthest from the curve; the earliest on ties.
    SHORT FindWorstPoint(SHORT from, SHORT to);

private:
    struct Search {
        FitPoint* handle;    // P1 or P2
        const FitPoint* end; // P0 or P3
        bool atEnd;          // the handle is P2
        double* window;      // the angle window
        double interval[2];  // handle length, in chord lengths
        bool* converged;
    };
    // A point that counts in the error: its weights at its curve parameter and its y.
    struct Term {
        Weights w;
        double y;
    };

    void InitParameters();
    // The parameter of every point: where bisecting [0, 1] finds the curve's x within the distance
    // tolerance of the point's, or where the interval tolerance stops it.
    void SolveParameters();
    void Bisect(const SHORT* first, const SHORT* last, double lo, double hi, double before);
    void WeighTerms();
    // The squared error with the handle of `s` at each of the places, in one pass over the points; only
    // the handles' y counts, as the parameters stay.
    template <int Count>
    void SquaredErrors(const Search& s, const FitPoint (&at)[Count], double (&errors)[Count]) const;
    double SearchLength(Search& s, const FitPoint& direction, double e);
    double SearchHandle(Search& s, double chord, double e);

    CBezierFitter& g_;
    const FitTolerances& tol_;
    const FitPoint* q_; // the points, n_ of them
    SHORT n_;
    std::vector<double> t_;
    // The interior points whose x lies within [P0.x, P3.x], which stay for the whole fit.
    std::vector<SHORT> counted_;
    std::vector<Term> terms_;
    std::vector<SHORT> byX_; // the point indices in order of x, once the parameters are first solved
};

void SegmentFit::InitParameters() {
    const double span = q_[n_ - 1].x - q_[0].x;
    for (SHORT i = 0; i < n_; ++i)
        t_[std::size_t(i)] = (q_[i].x - q_[0].x) / span;
}

void SegmentFit::SolveParameters() {
    if (byX_.empty()) {
        // The points in order of x, a point without an x last: every bisection step sends a prefix of
        // them toward 0, the next ones stop and the rest go toward 1.
        for (SHORT i = 0; i < n_; ++i)
            byX_.push_back(i);
        std::stable_sort(byX_.begin(), byX_.end(), [this](SHORT a, SHORT b) {
            return !std::isnan(q_[a].x) && (std::isnan(q_[b].x) || q_[a].x < q_[b].x);
        });
    }
    Bisect(byX_.data(), byX_.data() + byX_.size(), 0, 1, 0);
}

// One bisection step for the points [first, last), which took the same steps so far: [lo, hi] is the
// interval left and `before` the parameter of the step before. The curve's x at the probe is computed
// once for all of them.
void SegmentFit::Bisect(const SHORT* first, const SHORT* last, double lo, double hi, double before) {
    if (first == last)
        return;
    if (last - first == 1) {
        // A point on its own takes the remaining steps in a plain loop.
        const double target = q_[*first].x;
        double t = before;
        while (std::fabs(hi - lo) >= tol_.interval) {
            t = (lo + hi) / 2;
            const double x = Bezier(t, g_.P0.x, g_.P1.x, g_.P2.x, g_.P3.x);
            if (std::fabs(x - target) < tol_.distance)
                break;
            (x > target ? hi : lo) = t;
        }
        t_[std::size_t(*first)] = t;
        return;
    }
    if (!(std::fabs(hi - lo) >= tol_.interval)) {
        for (const SHORT* i = first; i != last; ++i)
            t_[std::size_t(*i)] = before;
        return;
    }
    const double t = (lo + hi) / 2;
    const double x = Bezier(t, g_.P0.x, g_.P1.x, g_.P2.x, g_.P3.x);
    const auto stops = [&](SHORT i) { return std::fabs(x - q_[i].x) < tol_.distance; };
    const SHORT* stopping =
        std::partition_point(first, last, [&](SHORT i) { return !stops(i) && x > q_[i].x; });
    const SHORT* beyond = std::partition_point(stopping, last, stops);
    for (const SHORT* i = stopping; i != beyond; ++i)
        t_[std::size_t(*i)] = t;
    Bisect(first, stopping, lo, t, t);
    Bisect(beyond, last, t, hi, t);
}

void SegmentFit::WeighTerms() {
    terms_.clear();
    for (const SHORT i : counted_)
        terms_.push_back({WeightsAt(t_[std::size_t(i)]), q_[i].y});
}

template <int Count>
void SegmentFit::SquaredErrors(const Search& s, const FitPoint (&at)[Count], double (&errors)[Count]) const {
    const double v0 = g_.P0.y, v1 = g_.P1.y, v2 = g_.P2.y, v3 = g_.P3.y;
    double handle[Count];
    double sum[Count] = {};
    for (int k = 0; k < Count; ++k)
        handle[k] = at[k].y;
    // Bezier's sum, w0 v0 + w1 v1 + w2 v2 + w3 v3, is taken from the left; the terms before the handle's
    // are shared by every place.
    if (s.atEnd) {
        for (const Term& term : terms_) {
            const double before = term.w.w0 * v0 + term.w.w1 * v1;
            const double last = term.w.w3 * v3;
            for (int k = 0; k < Count; ++k) {
                const double d = before + term.w.w2 * handle[k] + last - term.y;
                sum[k] += d * d;
            }
        }
    } else {
        for (const Term& term : terms_) {
            const double before = term.w.w0 * v0;
            const double third = term.w.w2 * v2;
            const double last = term.w.w3 * v3;
            for (int k = 0; k < Count; ++k) {
                const double d = before + term.w.w1 * handle[k] + third + last - term.y;
                sum[k] += d * d;
            }
        }
    }
    for (int k = 0; k < Count; ++k)
        errors[k] = sum[k];
}

// Narrows the handle's length along a fixed direction.
double SegmentFit::SearchLength(Search& s, const FitPoint& direction, double e) {
    double& lo = s.interval[0];
    double& hi = s.interval[1];
    const double d = hi - lo;
    if (std::fabs(d) < tol_.interval) {
        *s.handle = Plus(*s.end, lo, direction);
        *s.converged = true;
        return e;
    }
    const FitPoint probes[2] = {Plus(*s.end, lo + d / 4, direction), Plus(*s.end, lo + 3 * d / 4, direction)};
    *s.handle = probes[0];
    if (Closer(probes[0], probes[1], tol_.distance)) {
        *s.converged = true;
        return e;
    }
    double errors[2];
    SquaredErrors(s, probes, errors);
    if (errors[0] >= errors[1]) {
        lo = std::max(0.0, lo + 3 * d / 8);
        *s.handle = probes[1];
        return errors[1];
    }
    hi -= 3 * d / 8;
    return errors[0];
}

// Narrows the handle's angle and length together.
double SegmentFit::SearchHandle(Search& s, double chord, double e) {
    double& a0 = s.window[0];
    double& a1 = s.window[1];
    double& lo = s.interval[0];
    double& hi = s.interval[1];
    if (std::fabs(hi - lo) < tol_.interval && std::fabs(a1 - a0) < tol_.interval) {
        *s.converged = true;
        return e;
    }
    const double angles[2] = {a0 + (a1 - a0) / 4, a0 + 3 * (a1 - a0) / 4};
    const double lengths[2] = {(lo + (hi - lo) / 4) * chord, (lo + 3 * (hi - lo) / 4) * chord};
    FitPoint candidates[4];
    for (int i = 0; i < 4; ++i) {
        const double angle = angles[i / 2];
        candidates[i] = Plus(*s.end, lengths[i % 2], {std::cos(angle), std::sin(angle)});
    }
    if (Closer(candidates[0], candidates[3], tol_.distance)) {
        *s.converged = true;
        return e;
    }
    double errors[4];
    SquaredErrors(s, candidates, errors);
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (errors[i] < errors[best])
            best = i;
    const double angleCut = 3 * (a1 - a0) / 8;
    const double lengthCut = 3 * (hi - lo) / 8;
    (best / 2 == 0 ? a1 : a0) += best / 2 == 0 ? -angleCut : angleCut;
    (best % 2 == 0 ? hi : lo) += best % 2 == 0 ? -lengthCut : lengthCut;
    *s.handle = candidates[best];
    return errors[best];
}

double SegmentFit::Fit(bool startFixed, bool endFixed) {
    const auto middle = [](const double* window) {
        const double m = (window[0] + window[1]) / 2;
        return FitPoint{std::cos(m), std::sin(m)};
    };
    const FitPoint d0 = Unit(
        startFixed ? FitPoint{g_.P1.x - g_.P0.x, g_.P1.y - g_.P0.y} : middle(g_.startWindow), FitPoint{1, 0});
    const FitPoint d3 = Unit(endFixed ? FitPoint{g_.P2.x - g_.P3.x, g_.P2.y - g_.P3.y} : middle(g_.endWindow),
                             FitPoint{-1, 0});
    const double chord = g_.P3.x - g_.P0.x;
    const double middleLength = (kLengthLow + kLengthHigh) / 2;
    g_.P1 = Plus(g_.P0, middleLength * chord, d0);
    g_.P2 = Plus(g_.P3, middleLength * chord, d3);

    Search start{&g_.P1, &g_.P0, false, g_.startWindow, {kLengthLow, kLengthHigh}, &g_.startConverged};
    Search end{&g_.P2, &g_.P3, true, g_.endWindow, {kLengthLow, kLengthHigh}, &g_.endConverged};
    g_.startConverged = g_.endConverged = false;
    for (SHORT i = 1; i + 1 < n_; ++i)
        if (!(q_[i].x < g_.P0.x || q_[i].x > g_.P3.x))
            counted_.push_back(i);
    InitParameters();
    WeighTerms();
    const FitPoint current[1] = {g_.P1};
    double initial[1];
    SquaredErrors(start, current, initial);
    double e = initial[0];
    const FitPoint startDirection{chord * d0.x, chord * d0.y};
    const FitPoint endDirection{chord * d3.x, chord * d3.y};
    for (int k = 0; !g_.startConverged || !g_.endConverged; ++k) {
        if (k % 5 == 0) {
            SolveParameters();
            WeighTerms();
        }
        if (!g_.startConverged)
            e = startFixed ? SearchLength(start, startDirection, e) : SearchHandle(start, chord, e);
        if (!g_.endConverged)
            e = endFixed ? SearchLength(end, endDirection, e) : SearchHandle(end, chord, e);
    }
    return e;
}

SHORT SegmentFit::FindWorstPoint(SHORT from, SHORT to) {
    SolveParameters();
    SHORT worst = from;
    double worstError = -1;
    for (SHORT i = from; i < to; ++i) {
        const double d = Bezier(t_[std::size_t(i)], g_.P0.y, g_.P1.y, g_.P2.y, g_.P3.y) - q_[i].y;
        if (d * d > worstError) {
            worst = i;
            worstError = d * d;
        }
    }
    return worst;
}

void RotatePoint(FitPoint& p, const FitPoint& centre, double c, double s) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    p = {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

void RotatePoints(CFitPointArray& points, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (SHORT i = 1; i < points.GetSize(); ++i)
        RotatePoint(points[i], points[0], c, s);
}

} // namespace

CFitPointArray::CFitPointArray(const CFitPointArray& source, SHORT first, SHORT last)
    : CTypedRecordArray<FitPoint, 32>(SHORT(last - first + 1)) {
    if (first <= last && source.GetAt(first) && source.GetAt(last))
        AddRange(std::span(source.GetAt(first), std::size_t(last - first + 1)));
}

void CBezierFitter::Init(const FitPoint& p0, const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) {
    P0 = p0;
    P1 = p1;
    P2 = p2;
    P3 = p3;
    startWindow[0] = startWindow[1] = endWindow[0] = endWindow[1] = 0;
}

void CBezierFitter::AngleWindow(double x, double y, double window[2]) {
    const double quarter = kPi / 2;
    double a = std::atan2(y, x);
    if (a < 0)
        a += 2 * kPi;
    window[0] = a - kPi / 8;
    window[1] = a + kPi / 8;
    // Truncation toward zero: a window reaching below 0 in the first quadrant keeps its low bound.
    const double quadrant = std::trunc(a / quarter);
    if (std::trunc(window[0] / quarter) < quadrant)
        window[0] = quadrant * quarter;
    if (std::trunc(window[1] / quarter) > quadrant)
        window[1] = (quadrant + 1) * quarter;
}

void CBezierFitter::Rotate(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    RotatePoint(P1, P0, c, s);
    RotatePoint(P2, P0, c, s);
    RotatePoint(P3, P0, c, s);
    for (double* window : {startWindow, endWindow}) {
        window[0] += angle;
        window[1] += angle;
        if (window[0] < 0) {
            window[0] += 2 * kPi;
            window[1] += 2 * kPi;
        }
    }
}

void FitBezierRun(const CBezierFitter& fitter, ContourBuilder& builder, const FitTolerances& tolerances,
                  const CFitPointArray& points, bool startFixed, bool endFixed) {
    const SHORT n = points.GetSize();
    if (n < 2)
        return;
    const FitPoint& first = points[0];
    const FitPoint& last = points[SHORT(n - 1)];
    double r = std::atan2(last.y - first.y, last.x - first.x);
    if (r < 0)
        r += 2 * kPi;

    CBezierFitter g = fitter;
    CFitPointArray q(points, 0, SHORT(n - 1));
    g.Rotate(-r);
    RotatePoints(q, -r);
    g.P3.y = g.P0.y;
    q[SHORT(n - 1)].y = q[0].y;
    SegmentFit segment(g, tolerances, q);
    const double e = segment.Fit(startFixed, endFixed);

    if (n < 5 || e / (n - 2) < tolerances.errorLimit) {
        g.Rotate(r);
        // The turn there and back may leave the end a hair off, enough to round to another unit; the
        // curve ends exactly where the run does.
        g.P3 = fitter.P3;
        builder.AddCubic(g.P1, g.P2, g.P3);
        return;
    }
    const SHORT k = n > 7 ? segment.FindWorstPoint(SHORT(n / 4), SHORT(n - n / 4 - 1)) : SHORT(n / 2);
    const FitPoint split = points[k];
    const auto neighbour = [&](int step) {
        const FitPoint& near = points[SHORT(k + step)];
        return Closer(near, split, tolerances.distance) ? points[SHORT(k + 2 * step)] : near;
    };
    const FitPoint a = neighbour(-1);
    const FitPoint b = neighbour(1);
    const FitPoint u = Unit({b.x - a.x, b.y - a.y}, Unit({last.x - first.x, last.y - first.y}, {1, 0}));

    CBezierFitter left;
    left.Init(fitter.P0, fitter.P1, Plus(split, -1, u), split);
    left.startWindow[0] = fitter.startWindow[0];
    left.startWindow[1] = fitter.startWindow[1];
    CBezierFitter right;
    right.Init(split, Plus(split, 1, u), fitter.P2, fitter.P3);
    right.endWindow[0] = fitter.endWindow[0];
    right.endWindow[1] = fitter.endWindow[1];
    FitBezierRun(left, builder, tolerances, CFitPointArray(points, 0, k), startFixed, true);
    FitBezierRun(right, builder, tolerances, CFitPointArray(points, k, SHORT(n - 1)), true, endFixed);
}
