/*
 * Creates the in-place frame's bar and drop target, and the main frame in one fixed style,
 * whatever the caller passes.
 */
#include "server_frames.h"

int CInPlaceFrame::OnCreate() {
    if (COleIPFrameWnd::OnCreate() == -1)
        return -1;
    if (!m_wndResizeBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_RESIZE_BAR))
        return -1;
    m_dropTarget.Register(this);
    return 0;
}

BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD, CWnd* parent) {
    m_style = kStyle;
    return CFrameWnd::LoadFrame(resourceId, m_style, parent);
}
