// The traced signature in font units: one closed contour of key points per traced outline, each point with
// its kind and its incoming and outgoing tangent directions.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ob_array.h"
#include "corvane/outline/record_array.h"
#include "corvane/outline/traced_outline.h"

#include <memory>
#include <vector>

struct ContourPoint {
    float x, y; // font units
    // Tangent directions as unit vectors times 10000.
    SHORT inX, outX, inY, outY;
    LONG kind; // a KeyPointKind other than kNoKeyPoint
};

class CContourPointArray : public CTypedRecordArray<ContourPoint, 32> {};

class PntContour : public CObject {
    DECLARE_DYNAMIC(PntContour)
public:
    CContourPointArray& GetPoints() { return points_; }
    const CContourPointArray& GetPoints() const { return points_; }
    LONG GetValue() const { return value_; }

    // The outline's key points mapped to ((x - originX) * scaleX, (y - originY) * scaleY), with tangents,
    // starting at the first point that is not smooth and closed by a copy of that point. Returns 0, or
    // kTraceNoMemory when the points outgrow a record array.
    DWORD BuildFromOutline(const CTracedOutline& outline, double scaleX, double scaleY, double originX,
                           double originY);

private:
    bool AddPoint(const ContourPoint& point);

    CContourPointArray points_;
    LONG value_ = 0;
};

class CPntContourArray : public CObArray {};

class PntSymbol {
public:
    PntSymbol(const CString& group, const CString& name) : group_(group), name_(name) {}
    ~PntSymbol();
    PntSymbol(const PntSymbol&) = delete;
    PntSymbol& operator=(const PntSymbol&) = delete;

    // One contour per outline of the set, in order; 0, or the first contour's non-zero result (also kept as
    // the symbol's error code).
    DWORD BuildFromOutlines(const CTracedOutlineSet& outlines, double scaleX, double scaleY, double originX,
                            double originY);

    const CString& GetGroup() const { return group_; }
    const CString& GetName() const { return name_; }
    INT_PTR GetContourCount() const { return contours_.GetSize(); }
    PntContour* GetContour(INT_PTR index) const { return static_cast<PntContour*>(contours_[index]); }
    DWORD GetLastError() const { return error_; }
    SHORT GetCharCode() const { return values[1]; }

    // Handed on to the symbol built from this one.
    SHORT number = 1;
    SHORT values[4] = {65, 65, 0, 0}; // the second is the character code
    BYTE flags[2] = {0, 0};

private:
    CString group_;
    CString name_;
    CPntContourArray contours_;
    DWORD error_ = 0;
};

// Font-wide values that the editing session sets and the font build reads.
struct PntSymbolSetHeader {
    LONG mode = 3;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    BYTE options[2] = {1, 1};
    TraceRect bounds{0, 0, 0, 0};
    SHORT size = 12;
    LONG direction = 0; // non-zero: right to left
    BYTE moreOptions[2] = {0, 0};
};

class CPntSymbolSet {
public:
    CPntSymbolSet() = default;
    CPntSymbolSet(const CPntSymbolSet&) = delete;
    CPntSymbolSet& operator=(const CPntSymbolSet&) = delete;

    // Deletes every symbol and keeps `symbol` (owned from now on) as the only one.
    void ReplaceSymbols(PntSymbol* symbol);
    INT_PTR GetCount() const { return INT_PTR(symbols_.size()); }
    PntSymbol* GetSymbol(INT_PTR index) const { return symbols_.at(std::size_t(index)).get(); }

    PntSymbolSetHeader header;

private:
    // A point symbol is a plain class, so the set holds it as what it is rather than as a CObject.
    std::vector<std::unique_ptr<PntSymbol>> symbols_;
};
