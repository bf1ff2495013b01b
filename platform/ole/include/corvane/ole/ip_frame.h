// What a server document shows while it is active in place in a container's window: the in-place frame,
// a child of the container's window that holds the document's view; the handle that resizes it; and the
// drop-target registration of a window.
#pragma once

#include "corvane/ui/frame.h"

inline constexpr UINT AFX_IDW_RESIZE_BAR = 0xE803;

class COleIPFrameWnd : public CFrameWnd {
public:
    // Made as a child of `parent` (the container's window) at `position` in it, with the in-place menu.
    BOOL CreateInPlace(CWnd* parent, const RECT& position, UINT menuId);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

// A small handle at the bottom-right corner of its parent: dragging it resizes the parent window.
class COleResizeBar : public CWnd {
public:
    static constexpr int kHandleSize = 7;

    BOOL Create(CWnd* parent, DWORD style, UINT id);
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnPaint() override;
    // Keeps the handle in the parent's corner.
    void FollowParent();

private:
    CWnd* m_pParent = nullptr;
    bool m_bDragging = false;
    CPoint m_start;
    CSize m_startSize;
};

// The drop target of a window: registered while the window lives; a target that handles nothing refuses
// every drop, as the in-place frame's does.
class COleDropTarget {
public:
    virtual ~COleDropTarget();
    BOOL Register(CWnd* window);
    void Revoke();
    CWnd* GetWindow() const { return m_pWindow; }

private:
    CWnd* m_pWindow = nullptr;
};
