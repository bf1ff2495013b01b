// CSigShow: the drawing of an inkmark, its hand-written outline as closed contours of points in a box of
// its own units, drawn filled and fitted into a rectangle. Large outlines are drawn with fewer points; one
// still too large is not drawn and warns once.
#pragma once

#include "corvane/engine/part_records.h"

#include <vector>

class CDC;
struct RECT;

class CSigShow : public CObject {
    DECLARE_SERIAL(CSigShow)
public:
    CSigShow() = default;
    CSigShow(const CSigShow& other);
    // Takes everything but the warn-once flag, which stays this shape's own.
    CSigShow& operator=(const CSigShow& other);
    ~CSigShow() override = default;

    // Moves the caller's points (x0, y0, x1, y1, ...) and per-contour point counts into this shape; the
    // caller's arrays are left empty.
    void SetPoints(std::vector<WORD>& points, std::vector<WORD>& contourCounts, DWORD contourCount,
                   SHORT width, SHORT height);
    const std::vector<WORD>& GetPoints() const { return points_; }
    const std::vector<WORD>& GetContourCounts() const { return contourCounts_; }
    DWORD GetContourCount() const { return contourCount_; }
    SHORT GetWidth() const { return width_; }
    SHORT GetHeight() const { return height_; }

    DWORD GetShowOption() const { return showOption_; }
    void SetShowOption(DWORD option) { showOption_ = option; }
    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }

    // Fits the shape into `rect` (device units) and draws it filled with the alternate rule.
    void Draw(CDC* dc, const RECT& rect);

    void Serialize(CArchive& ar) override;
    // The plain-file path; an open failure is reported here with a message box and answers 0.
    BOOL SaveToFile(const char* path);
    BOOL LoadFromFile(const char* path);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);

private:
    CSecurityContext* holder_ = nullptr;
    std::vector<WORD> points_;
    std::vector<WORD> contourCounts_;
    DWORD contourCount_ = 0;
    SHORT width_ = 0;
    SHORT height_ = 0;
    DWORD warnOnce_ = 1;
    DWORD showOption_ = 0;
};
