// Views: a window that shows a document, drawing through OnDraw; a scrolling view over a total size.
#pragma once

#include "corvane/ui/gdi.h"
#include "corvane/ui/wnd.h"

class CDC;
class CDocument;
class CFrameWnd;

class CView : public CWnd {
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    BOOL Create(CWnd* parentFrame, UINT id);

    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnPrepareDC(CDC* /*dc*/) {}
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);

    void OnPaint() override;
    void OnDestroy() override;
    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;

    // Printing through the modal runner: the Print dialog, the printer chosen before, or a preview. Each
    // page is drawn by OnPrint into an image of the printable area at the printer's resolution.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    // Draws the view onto a page whose printable area is `area` (device pixels); OnDraw by default.
    virtual void OnPrint(CDC* dc, const RECT& area);

private:
    void Print(int kind);

    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CScrollView : public CView {
public:
    static const SIZE sizeDefault;

    // The scrolled extent in logical units of `mapMode`; a page and a line in the same units.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                        const SIZE& line = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    // The top-left corner shown, in logical units.
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT position);
    // The largest position of the horizontal (SB_HORZ) or vertical (SB_VERT) scroll bar, in device units.
    int GetScrollLimit(int bar) const;
    // Scrolling by the scroll bars: the view moves, then SB_ENDSCROLL follows each move.
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnPrepareDC(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    QWidget* GetPaintWidget() const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void UpdateBars();

    int m_mapMode = MM_TEXT;
    CSize m_totalLog, m_totalDev, m_pageDev, m_lineDev;
};
