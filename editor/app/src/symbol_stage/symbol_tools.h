// The symbol view's mouse tools, one class each, so that what a tool does with the mouse reads in one place.
// A tool keeps no state of its own: the view's tool state says which step the tool is at (hovering,
// holding, dragging), and the tool acts on the view it is handed.
#pragma once

#include "frame/resource_ids.h"
#include "symbol_stage/zarn_sym_edit_view.h"

class CZarnSymEditView::Tool {
public:
    virtual ~Tool() = default;
    virtual void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const = 0;
    virtual void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const = 0;
    virtual void LButtonUp(CZarnSymEditView&, CPoint) const {}
};

// Edit with every handle shown: the marker follows the nearest point of a segment, a press grabs it and a
// drag moves the junction or the control point; Shift and a press select the segment's contour.
class CZarnSymEditView::EditPointsTool : public Tool {
public:
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonUp(CZarnSymEditView& view, CPoint point) const override;
};

// Edit with the junctions only: the junction under the mouse shows its handles, a press selects it and a
// drag moves the junction or one of its handles; Shift and a press select the junction's contour.
class CZarnSymEditView::EditJunctionsTool : public Tool {
public:
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonUp(CZarnSymEditView& view, CPoint point) const override;
};

// Zoom in: a click zooms in at the point, a drag zooms the rubber band's rectangle onto the view.
class CZarnSymEditView::ZoomInTool : public Tool {
public:
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonUp(CZarnSymEditView& view, CPoint point) const override;
};

// Zoom out: a click zooms out at the point.
class CZarnSymEditView::ZoomOutTool : public Tool {
public:
    void MouseMove(CZarnSymEditView&, UINT, CPoint) const override {}
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
};

// The tools that act on the segment under a click (toggle, delete, delete the contour, split): the cursor
// is boxed while a segment is under the mouse.
class CZarnSymEditView::SegmentTool : public Tool {
public:
    constexpr SegmentTool(UINT cursor, UINT overCursor) : cursor_(cursor), overCursor_(overCursor) {}
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;

protected:
    // Acts on the current segment; FALSE when the fill needs no new painting.
    virtual BOOL Apply(CZarnSymEditView& view, CPoint point) const = 0;

private:
    UINT cursor_;
    UINT overCursor_;
};

class CZarnSymEditView::ToggleCurveTool : public SegmentTool {
public:
    ToggleCurveTool() : SegmentTool(IDC_TOGGLE_CURSOR, IDC_TOGGLE_OVER_CURSOR) {}

protected:
    BOOL Apply(CZarnSymEditView& view, CPoint point) const override;
};

class CZarnSymEditView::DeleteSegmentTool : public SegmentTool {
public:
    DeleteSegmentTool() : SegmentTool(IDC_DELETE_PATH_CURSOR, IDC_DELETE_PATH_OVER_CURSOR) {}

protected:
    BOOL Apply(CZarnSymEditView& view, CPoint point) const override;
};

class CZarnSymEditView::DeleteContourTool : public SegmentTool {
public:
    DeleteContourTool() : SegmentTool(IDC_DELETE_CONTOUR_CURSOR, IDC_DELETE_CONTOUR_OVER_CURSOR) {}

protected:
    BOOL Apply(CZarnSymEditView& view, CPoint point) const override;
};

// Split also looks for the segment under the mouse again when the button comes up.
class CZarnSymEditView::SplitTool : public SegmentTool {
public:
    SplitTool() : SegmentTool(IDC_SPLIT_CURSOR, IDC_SPLIT_OVER_CURSOR) {}
    void LButtonUp(CZarnSymEditView& view, CPoint point) const override;

protected:
    BOOL Apply(CZarnSymEditView& view, CPoint point) const override;
};

// New contour: a click far enough inside the image adds a small contour there.
class CZarnSymEditView::NewContourTool : public Tool {
public:
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
};

// The contour selected with Shift: a drag inside it moves it, Ctrl and a click inside it asks for its
// direction, a click outside it goes back to editing.
class CZarnSymEditView::ContourTool : public Tool {
public:
    void MouseMove(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonDown(CZarnSymEditView& view, UINT flags, CPoint point) const override;
    void LButtonUp(CZarnSymEditView& view, CPoint point) const override;
};
