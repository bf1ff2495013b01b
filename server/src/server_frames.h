// The server's frames: the one that holds the view while the object is active in place in Excel, and the
// template's plain frame for an object opened in a window of its own.
#pragma once

#include "corvane/ole/ip_frame.h"

class CInPlaceFrame : public COleIPFrameWnd {
public:
    // The resize handle and the drop target; -1 when either cannot be made.
    int OnCreate() override;

private:
    COleDropTarget m_dropTarget;
    COleResizeBar m_wndResizeBar;
};

class CMainFrame : public CFrameWnd {
public:
    // A caption and the document's name in it; no system menu and no sizing border.
    static constexpr DWORD kStyle = WS_CAPTION | FWS_ADDTOTITLE;

    BOOL LoadFrame(UINT resourceId, DWORD style = kStyle, CWnd* parent = nullptr) override;
    DWORD GetStyle() const { return m_style; }

private:
    DWORD m_style = 0;
};
