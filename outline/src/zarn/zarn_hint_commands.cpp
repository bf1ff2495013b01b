// Hint commands of one direction: anchor the lowest edge, place its stem partner, the highest edge and
// its partner, then fill the gaps between placed edges, placing the most telling edge of each gap first.
//
// The glyph program rounds an edge to the grid only where it anchors or interpolates it; a link keeps its
// drawn distance, so a linked edge moves exactly as the edge it is measured from. An edge rounded after
// an interpolation is therefore off the anchor's grid offset by up to a pixel of its own, and two such
// references may round apart: between them an interpolation would stretch the gap and round again, so
// that the error grows with every level of the fill. Edges are interpolated (alone or as a stem's lower
// side) only between references that keep the anchor's offset; elsewhere they follow the nearer
// reference.
#include "corvane/outline/zarn_symbol.h"
#include "corvane/outline/zarn_symbol_entry.h"

#include <vector>

namespace {

class HintWriter {
public:
    HintWriter(const CZarnEdgeArray& edges, const CZarnSymbolEntry* entry, int direction,
               CZarnHintArray& commands)
        : L(edges), entry_(entry), a_(direction), commands_(commands), done_(std::size_t(edges.GetSize())),
          ownOffset_(std::size_t(edges.GetSize())) {}

    DWORD Write();

private:
    LONG Pos(int i) const { return L[SHORT(i)].position; }
    SHORT HintSlot(LONG width) const { return entry_ ? entry_->FindHintSlot(a_, SHORT(width)) : -1; }
    SHORT GuideSlot(int list, LONG position) const {
        return entry_ ? entry_->FindGuideSlot(list, SHORT(position)) : -1;
    }

    void Emit(LONG kind, int edgeA, int edgeB = 0, int ref1 = 0, int ref2 = 0, int valueList = 0,
              int valueIndex = 0);
    // A width command: the hint slot kind with its value when the width is a slot value, else `plain`.
    void EmitWidth(LONG slotKind, LONG plain, LONG width, int edgeA, int edgeB, int ref1 = 0, int ref2 = 0);

    void Fill(int b, int e);
    int MostTelling(int b, int e) const;
    // Whether both references keep the anchor's grid offset (see the file's comment).
    bool OnAnchorGrid(int b, int e) const { return !ownOffset_[b] && !ownOffset_[e]; }
    // Edge p (a plain edge) or the stem p, o strictly between placed references b and e.
    void PlaceBetween(int b, int e, int p);
    void PlaceStemBetween(int b, int e, int p, int o);
    void Shift(int b, int p, int o);
    void ShiftFromTop(int e, int p, int o);
    void StemBetween(int b, int e, int p, int o);
    void Interpolate(int b, int e, int p);

    const CZarnEdgeArray& L;
    const CZarnSymbolEntry* entry_;
    int a_;
    CZarnHintArray& commands_;
    std::vector<char> done_;
    // Set for an edge placed by rounding to the grid after an interpolation or to a slot value.
    std::vector<char> ownOffset_;
    DWORD result_ = 0;
};

void HintWriter::Emit(LONG kind, int edgeA, int edgeB, int ref1, int ref2, int valueList, int valueIndex) {
    ZarnHintCommand command{};
    command.edgeA = SHORT(edgeA);
    command.edgeB = SHORT(edgeB);
    command.kind = kind;
    command.reference1 = SHORT(ref1);
    command.reference2 = SHORT(ref2);
    command.valueList = SHORT(valueList);
    command.valueIndex = SHORT(valueIndex);
    const SHORT before = commands_.GetSize();
    commands_.Add(command);
    if (commands_.GetSize() == before)
        result_ = kZarnCannotAllocate;
    switch (kind) {
    case kZarnAnchor:
        break;
    case kZarnShiftUp:
    case kZarnShiftDown:
        ownOffset_[edgeA] = ownOffset_[edgeB];
        break;
    case kZarnFollowBelow:
    case kZarnFollowAbove:
        ownOffset_[edgeA] = ownOffset_[ref1];
        break;
    case kZarnStemBetweenSlot:
    case kZarnStemBetween:
        ownOffset_[edgeA] = ownOffset_[edgeB] = 1;
        break;
    default:
        ownOffset_[edgeA] = 1;
        break;
    }
}

void HintWriter::EmitWidth(LONG slotKind, LONG plain, LONG width, int edgeA, int edgeB, int ref1, int ref2) {
    const SHORT slot = HintSlot(width);
    if (slot >= 0)
        Emit(slotKind, edgeA, edgeB, ref1, ref2, a_, slot);
    else
        Emit(plain, edgeA, edgeB, ref1, ref2);
}

DWORD HintWriter::Write() {
    const int n = L.GetSize();
    if (n == 0)
        return 0;
    const ZarnEdge& F = L[0];
    if (const SHORT guide = GuideSlot(a_, F.position); guide >= 0)
        Emit(kZarnAnchorToGuide, 0, 0, 0, 0, a_, guide);
    else
        Emit(kZarnAnchor, 0);
    done_[0] = 1;

    int g = F.partner;
    if ((F.kind & kZarnStemSideA) && g > -1 && L[SHORT(g)].partner != kZarnDisabledPartner) {
        EmitWidth(kZarnShiftUpSlot, kZarnShiftUp, Pos(g) - F.position, g, 0);
        done_[g] = 1;
        if (g > 1)
            Fill(0, g);
    } else {
        g = 0;
    }
    if (done_[n - 1])
        return result_;

    const ZarnEdge& T = L[SHORT(n - 1)];
    if (const SHORT guide = GuideSlot(2 + a_, T.position); guide >= 0) {
        Emit(kZarnAnchorToGuide, n - 1, 0, 0, 0, 2 + a_, guide);
    } else if (const SHORT slot = HintSlot(T.position - F.position); slot >= 0) {
        Emit(kZarnShiftUpSlot, n - 1, 0, 0, 0, a_, slot);
    } else {
        Emit(kZarnFollowBelow, n - 1, 0, 0);
    }
    done_[n - 1] = 1;

    int top = n - 1;
    const int v = T.partner;
    if ((T.kind & kZarnStemSideB) && v > -1) {
        EmitWidth(kZarnShiftDownSlot, kZarnShiftDown, T.position - Pos(v), v, n - 1);
        done_[v] = 1;
        if ((n - 1) - v > 1)
            Fill(v, n - 1);
        top = v;
    }
    if (top - g > 1)
        Fill(g, top);
    return result_;
}

// The undone edge strictly between b and e that is farthest from both and longest (stem sides count four
// times), or -1 when none scores above 0.
int HintWriter::MostTelling(int b, int e) const {
    const LONG low = Pos(b);
    const LONG high = Pos(e);
    int best = -1;
    double bestScore = 0;
    for (int i = b + 1; i < e; ++i) {
        if (done_[i])
            continue;
        const ZarnEdge& S = L[SHORT(i)];
        const LONG distance = S.position - low >= high - S.position ? high - S.position : S.position - low;
        LONG weight = S.rangeEnd - S.rangeStart;
        if (S.kind & kZarnStemSideA)
            weight *= 4;
        const double score = double(distance) * double(weight);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void HintWriter::Fill(int b, int e) {
    if (b == -1 || e == -1 || e - b <= 1 || result_ != 0)
        return;
    const int p = MostTelling(b, e);
    if (p == -1)
        return;
    const ZarnEdge& S = L[SHORT(p)];
    const int o = S.partner;
    const bool near = e - p < 2;
    if (S.kind & kZarnStemSideA) {
        if (o > e) {
            Shift(b, p, o);
            if (!near)
                Fill(p, e);
        } else {
            const LONG d1 = S.position - Pos(b);
            const LONG d2 = Pos(e) - Pos(o);
            const LONG w = Pos(o) - S.position;
            if (d1 < d2)
                w < d1 ? PlaceStemBetween(b, e, p, o) : Shift(b, p, o);
            else
                w < d2 ? PlaceStemBetween(b, e, p, o) : ShiftFromTop(e, p, o);
            if (o - p > 1)
                Fill(p, o);
            if (e - o > 1)
                Fill(o, e);
        }
        if (p - b > 1)
            Fill(b, p);
        return;
    }
    if (S.kind & kZarnStemSideB) {
        if (o >= b) {
            const LONG w = S.position - Pos(o);
            const LONG d2 = Pos(o) - Pos(b);
            const LONG d3 = Pos(e) - Pos(o);
            if (d2 < d3)
                w < d2 ? PlaceStemBetween(b, e, o, p) : Shift(b, o, p);
            else
                w < d3 ? PlaceStemBetween(b, e, o, p) : ShiftFromTop(e, o, p);
            if (p - o > 1)
                Fill(o, p);
            if (!near)
                Fill(p, e);
            if (o - b > 1)
                Fill(b, o);
            return;
        }
        ShiftFromTop(e, o, p);
        if (!near)
            Fill(p, e);
        if (p - b > 1)
            Fill(b, p);
        return;
    }
    PlaceBetween(b, e, p);
    if (!near)
        Fill(p, e);
    if (p - b > 1)
        Fill(b, p);
}

void HintWriter::PlaceBetween(int b, int e, int p) {
    if (OnAnchorGrid(b, e)) {
        Interpolate(b, e, p);
        return;
    }
    if (Pos(p) - Pos(b) <= Pos(e) - Pos(p))
        Emit(kZarnFollowBelow, p, 0, b);
    else
        Emit(kZarnFollowAbove, p, 0, e);
    done_[p] = 1;
}

void HintWriter::PlaceStemBetween(int b, int e, int p, int o) {
    if (OnAnchorGrid(b, e))
        StemBetween(b, e, p, o);
    else if (Pos(p) - Pos(b) <= Pos(e) - Pos(o))
        Shift(b, p, o);
    else
        ShiftFromTop(e, p, o);
}

void HintWriter::Shift(int b, int p, int o) {
    Emit(kZarnFollowBelow, p, 0, b);
    EmitWidth(kZarnShiftUpSlot, kZarnShiftUp, Pos(o) - Pos(p), o, p, b);
    done_[p] = done_[o] = 1;
}

void HintWriter::ShiftFromTop(int e, int p, int o) {
    Emit(kZarnFollowAbove, o, 0, e);
    EmitWidth(kZarnShiftDownSlot, kZarnShiftDown, Pos(o) - Pos(p), p, o, e);
    done_[p] = done_[o] = 1;
}

void HintWriter::StemBetween(int b, int e, int p, int o) {
    EmitWidth(kZarnStemBetweenSlot, kZarnStemBetween, Pos(o) - Pos(p), p, o, b, e);
    done_[p] = done_[o] = 1;
}

void HintWriter::Interpolate(int b, int e, int p) {
    Emit(kZarnInterpolate, p, 0, b, e);
    done_[p] = 1;
}

} // namespace

DWORD WriteHintCommands(const CZarnEdgeArray& edges, const CZarnSymbolEntry* entry, int direction,
                        CZarnHintArray& commands) {
    return HintWriter(edges, entry, direction, commands).Write();
}

DWORD CZarnSymbol::BuildHintCommands(int direction) {
    return WriteHintCommands(edges_[direction], owner_, direction, hints_[direction]);
}
