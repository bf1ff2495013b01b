// Deciding where each run of an outline puts its key point.
#include "corvane/outline/traced_outline.h"

namespace {

// Run classes.
enum : BYTE {
    kClassNone = 0,
    kClassMiddle = 1,
    kClassAfterStart = 2,
    kClassBeforeEnd = 3,
    kClassBump = 4,
    kClassDent = 5,
    kClassCorner = 6,
    kClassFlatExtremum = 7,
};

// Reads a run's neighbours on the closed outline by offset, wrapping at both ends: with 4 runs,
// offset -1 from run 0 is run 3. The array must not be empty, which holds because ClassifyRuns
// creates one only inside its loop.
class RunNeighbourhood {
public:
    RunNeighbourhood(COutlineRunArray& runs, SHORT index)
        : runs_(runs), count_(runs.GetSize()), index_(index) {}
    OutlineRun& At(int offset) const { return runs_[SHORT(((index_ + offset) % count_ + count_) % count_)]; }
    int Length(int offset) const { return At(offset).length; }
    int Direction(int offset) const { return At(offset).direction; }

private:
    COutlineRunArray& runs_;
    int count_;
    int index_;
};

// Doubles keep the fraction of the quotient: at factor 5, lengths 11 and 2 pass while 10 and 2 do
// not.
bool RatioAbove(double a, double b, double factor) {
    return a / b > factor;
}

// The rule for a run of two or more steps between neighbours: the end of a long enough neighbour or of
// the run itself becomes a corner.
void ClassifyLongRun(const RunNeighbourhood& n) {
    OutlineRun& r = n.At(0);
    OutlineRun& p = n.At(-1);
    const int lr = n.Length(0);
    // A neighbour is long enough with two steps of its own and five together with this run. For
    // lengths 2, 2, 3 only the next one qualifies, so the corner goes to this run's end; a corner
    // on the previous run marks this run's start.
    if (n.Length(1) < 2 || lr + n.Length(1) < 5) {
        if (n.Length(-1) >= 2 && lr + n.Length(-1) >= 5)
            p.runClass = kClassCorner;
    } else if (n.Length(-1) < 2 || lr + n.Length(-1) < 5) {
        r.runClass = kClassCorner;
    } else {
        p.runClass = kClassCorner;
        r.runClass = kClassCorner;
    }
}

void ClassifyBump(const RunNeighbourhood& n) {
    OutlineRun& r = n.At(0);
    OutlineRun& p = n.At(-1);
    OutlineRun& next = n.At(1);
    // Both turns go the same way here. Coming from direction + 1 is the turn TraceBoundary makes
    // when ink lies ahead, so the run is the floor of a dent.
    r.runClass = n.Direction(-1) == ((n.Direction(0) + 1) & 3) ? kClassDent : kClassBump;
    const bool sameOuterTurns = n.Direction(2) == n.Direction(-2);
    const auto flatExtremum = [&] {
        r.runClass = kClassFlatExtremum;
        p.runClass = kClassBeforeEnd;
        next.runClass = kClassAfterStart;
    };
    if (n.Length(0) >= 2) {
        ClassifyLongRun(n);
    } else if (n.Length(-1) < 2) {
        // When both neighbours are single steps too, neither branch applies and the bump or dent
        // class stays.
        if (n.Length(1) >= 2 && sameOuterTurns) {
            flatExtremum();
        } else if (n.Length(1) >= 2) {
            r.runClass = kClassCorner;
            next.runClass = kClassNone;
        }
    } else if (n.Length(1) >= 2 || (n.Length(1) == 1 && sameOuterTurns)) {
        flatExtremum();
    } else {
        // The previous run's end is this run's start, so the corner there replaces a point on this
        // single step.
        p.runClass = kClassCorner;
        r.runClass = kClassNone;
    }
}

} // namespace

void CTracedOutline::ClassifyRuns(const corvane::PathParameters& parameters) {
    // Order matters: a visit first sets the run's own class outright and may then change the
    // classes of its neighbours, so the later visit wins.
    for (SHORT i = 0; i < runs_.GetSize(); ++i) {
        const RunNeighbourhood n(runs_, i);
        OutlineRun& r = n.At(0);
        if (!parameters.ignoreRatio) {
            const double lr = n.Length(0), lp = n.Length(-1), ln = n.Length(1), f = parameters.ratioFactor;
            if (RatioAbove(lr, lp, f) || RatioAbove(lp, lr, f) || RatioAbove(ln, lr, f) ||
                RatioAbove(lr, ln, f)) {
                r.runClass = kClassCorner;
                continue;
            }
        }
        r.runClass = kClassMiddle;
        // Neighbours heading the same way make a stair step, and a single step keeps its midpoint.
        if (n.Direction(-1) == n.Direction(1)) {
            if (n.Length(0) >= 2)
                ClassifyLongRun(n);
        } else {
            ClassifyBump(n);
        }
    }
}

// Needs the classes from ClassifyRuns. Positions count 1/64 pixel from the run's start and offsets
// count the same unit across it, as KeyPoint reads them.
void CTracedOutline::PlaceRunPoints() {
    for (SHORT i = 0; i < runs_.GetSize(); ++i) {
        OutlineRun& run = runs_[i];
        const LONG length = run.length;
        const BYTE extremum =
            run.direction == kNorth || run.direction == kSouth ? kVerticalExtremum : kHorizontalExtremum;
        run.keyKind = kNoKeyPoint;
        run.position = 0;
        run.offset = 0;
        switch (run.runClass) {
        case kClassMiddle:
            run.keyKind = kSmoothPoint;
            run.position = length * 32;
            break;
        case kClassAfterStart:
            run.keyKind = kSmoothPoint;
            run.position = length < 2 ? length * 32 : 64;
            break;
        case kClassBeforeEnd:
            run.keyKind = kSmoothPoint;
            // One pixel short of the end: length 5 gives 256, while a single step uses its middle,
            // 32.
            run.position = length < 2 ? length * 32 : (length - 1) * 64;
            break;
        case kClassBump:
            run.keyKind = extremum;
            run.position = length * 32;
            // A positive offset moves the point away from the ink. The integer division gives -31
            // at length 1, 1 at length 4 and at most 33, so short bumps are flattened and long
            // ones pushed out; a dent takes the opposite sign.
            run.offset = 33 - 192 / (length + 2);
            break;
        case kClassDent:
            run.keyKind = extremum;
            run.position = length * 32;
            run.offset = 192 / (length + 2) - 33;
            break;
        case kClassCorner:
            run.keyKind = kCornerPoint;
            run.position = length * 64;
            break;
        case kClassFlatExtremum:
            run.keyKind = extremum;
            run.position = length * 32;
            break;
        default:
            break;
        }
    }
}
