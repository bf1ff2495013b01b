// Fits chains of cubic Bezier segments through the contour points between two key points: the handles of
// one cubic are searched for the least squared error, and a run that stays too far off is split at its
// worst point and both halves are fitted again with a smooth joint.
#pragma once

#include "corvane/outline/record_array.h"

struct FitPoint {
    double x, y;
};

class CFitPointArray : public CTypedRecordArray<FitPoint, 32> {
public:
    CFitPointArray() = default;
    explicit CFitPointArray(SHORT growBy) : CTypedRecordArray<FitPoint, 32>(growBy) {}
    // A copy of points first .. last of `source`, growing by the range's length.
    CFitPointArray(const CFitPointArray& source, SHORT first, SHORT last);
};

// The tolerances of a fit.
struct FitTolerances {
    double interval; // a search interval narrower than this has converged
    double distance; // probe points closer than this have converged; split neighbours this close are skipped
    double errorLimit; // largest accepted mean squared error per interior point
};

// Receives the accepted cubics in order; each starts where the previous one ended.
class ContourBuilder {
public:
    virtual ~ContourBuilder() = default;
    virtual void AddCubic(const FitPoint& p1, const FitPoint& p2, const FitPoint& p3) = 0;
};

struct CBezierFitter {
    FitPoint P0{}, P1{}, P2{}, P3{};
    double startWindow[2] = {0, 0}; // lowest and highest angle of P1 - P0
    double endWindow[2] = {0, 0};   // lowest and highest angle of P2 - P3
    bool startConverged = false;
    bool endConverged = false;

    void Init(const FitPoint& p0, const FitPoint& p1, const FitPoint& p2, const FitPoint& p3);
    // The window of angles within pi/8 of the tangent's, cut at the quadrant boundary it would cross.
    void SetStartWindow(double x, double y) { AngleWindow(x, y, startWindow); }
    void SetEndWindow(double x, double y) { AngleWindow(x, y, endWindow); }
    // Turns P1, P2 and P3 about P0, and the windows with them.
    void Rotate(double angle);

    static void AngleWindow(double x, double y, double window[2]);
};

// Fits `points` (P0 is the first, P3 the last) and hands every accepted cubic to `builder`. With
// startFixed the direction of P1 - P0 stays, otherwise it is searched within the start window; endFixed
// likewise for P2 - P3. The fitter and the points are left unchanged.
void FitBezierRun(const CBezierFitter& fitter, ContourBuilder& builder, const FitTolerances& tolerances,
                  const CFitPointArray& points, bool startFixed, bool endFixed);
