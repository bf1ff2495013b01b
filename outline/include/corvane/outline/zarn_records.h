// The plain records of the Zarn symbol model: segments with their edge slots, stems, hint commands, edge
// references, and the thresholds of the edge and stem detection. Records are stored by value in record
// arrays and copied as raw bytes.
#pragma once

#include "corvane/base/types.h"

struct ZarnSegment;

struct ZarnPoint {
    float x, y; // font units, y grows upwards
};

struct ZarnRect {
    LONG left, top, right, bottom; // top is the largest y, bottom the smallest
};

// Edge kinds (flags).
inline constexpr LONG kZarnStemSideA = 1;     // lower side of a stem
inline constexpr LONG kZarnStemSideB = 2;     // upper side of a stem
inline constexpr LONG kZarnStraightEdge = 4;  // straight run or corner parallel to an axis
inline constexpr LONG kZarnExtremumEdge = 32; // end point on the contour's bounding box

// Partner values in an edge list.
inline constexpr SHORT kZarnNoPartner = -1;
inline constexpr SHORT kZarnDisabledPartner = -2;

// Directions: 0 concerns vertical edges (position x, range along y), 1 horizontal edges (position y).
// Edge slots are indexed by travel direction: 0 down, 1 right, 2 up, 3 left; slot k is of direction k % 2,
// slots 0 and 1 hold side A (smaller position), 2 and 3 side B.
struct ZarnEdge {
    ZarnSegment* owner;  // the segment whose end point made the edge; null for an empty slot
    ZarnSegment* linked; // for a stem side, the segment that holds the other side
    SHORT index;         // place in the sorted edge list; 0 in a slot
    SHORT partner; // index of the other stem side in the edge list, or kZarnNoPartner/kZarnDisabledPartner
    LONG kind;     // kZarn...Edge/StemSide flags; 0 empty
    SHORT rangeStart, rangeEnd; // extent along the edge
    SHORT position;             // coordinate across the edge
    SHORT reference;            // the making end point's coordinate along the edge
    LONG unused;
};

inline constexpr LONG kZarnLine = 0;
inline constexpr LONG kZarnCubic = 1;

struct ZarnSegment {
    LONG type;                // kZarnLine or kZarnCubic
    ZarnPoint P0, P1, P2, P3; // for a line P1 equals P0 and P2 equals P3
    double turn;              // signed turn at P3 towards the next segment, radians; positive turns left
    ZarnEdge edgeSlots[4];
};

struct ZarnStem {
    ZarnSegment* segmentA;      // holds side A in slot `direction`
    ZarnSegment* segmentB;      // holds side B in slot `direction + 2`
    SHORT rangeStart, rangeEnd; // overlap of the two sides
    double ratio;               // 0 marks a removed stem
};

// Hint command kinds.
enum ZarnHintKind : LONG {
    kZarnAnchor = 0,          // anchor edge A
    kZarnShiftUpSlot = 1,     // A at a hint slot width above B
    kZarnShiftDownSlot = 2,   // A at a hint slot width below B
    kZarnShiftUp = 3,         // A at its own distance above B
    kZarnShiftDown = 4,       // A at its own distance below B
    kZarnFollowBelow = 5,     // A follows reference 1, which lies below
    kZarnFollowAbove = 6,     // A follows reference 1, which lies above
    kZarnStemBetweenSlot = 7, // stem A (lower) .. B (upper) between references 1 and 2, hint slot width
    kZarnStemBetween = 8,     // the same at its own width
    kZarnInterpolate = 9,     // A between references 1 and 2
    kZarnAnchorToGuide = 10,  // the first or last edge at a guide slot value
};

// Fields a kind does not use are 0. Edge and reference numbers index the direction's edge list.
struct ZarnHintCommand {
    SHORT edgeA;
    SHORT edgeB;
    LONG kind;
    SHORT reference1;
    SHORT reference2;
    SHORT unused1;
    SHORT valueList; // value list of the symbol's entry that valueIndex points into
    SHORT valueIndex;
    SHORT unused2;
};
static_assert(sizeof(ZarnHintCommand) == 20);

// Where a point lies between the edges of one axis: the edges below and above (equal when the point lies
// on an edge) and how far it lies from the lower one towards the upper one.
struct ZarnEdgePair {
    SHORT lower;
    SHORT upper;
    float ratio;
};

// One per segment: for P0, P1, P2, P3 (only P0 and P3 for a line) the x pair (edge list 0) and y pair
// (edge list 1).
struct ZarnEdgeRef {
    LONG type;
    ZarnEdgePair points[4][2];
};
static_assert(sizeof(ZarnEdgeRef) == 68);

// Thresholds of the edge and stem detection; the font builder sets the defaults with its caller's minimum
// stem width.
struct ZarnHintParameters {
    double minStemRatio = 0.01;   // stems whose overlap ratio is below this are rejected
    SHORT minEdgeLength = 1;      // an end whose larger extent is below this makes no edge
    double slopeTolerance = 0.05; // largest cross/along ratio of a straight edge
    SHORT edgeExtension = 40;     // half length of an extremum edge; extension of a straight edge
    SHORT cornerReachLong = 90;   // reach of a corner edge on one side of the corner point
    SHORT cornerReachShort = 35;  // and on the other side
    SHORT minStemWidth = 0;       // stems narrower than this are rejected
};

// Error codes of the model; the builder shows each with its message.
inline constexpr DWORD kZarnInitializationError = 1;
inline constexpr DWORD kZarnCannotOpenSource = 2;
inline constexpr DWORD kZarnCannotOpenTarget = 3;
inline constexpr DWORD kZarnCannotOpenDump = 4;
inline constexpr DWORD kZarnCannotAllocate = 5; // also: a record array at its 16-bit limit
inline constexpr DWORD kZarnUnknownSymbol = 6;
inline constexpr DWORD kZarnBadData = 7;
inline constexpr DWORD kZarnUnhandledException = 8;
