// Frame windows: the main window with its menu, accelerators, control bars and status line; the MDI
// frame whose children each show a view of a document; command routing through the active view.
#pragma once

#include "corvane/ui/menu.h"
#include "corvane/ui/wnd.h"

#include <vector>

class CControlBar;
class CDocTemplate;
class CDocument;
class CMDIChildWnd;
class CStatusBar;
class CView;
class QMdiArea;

inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0400;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr DWORD FWS_ADDTOTITLE = 0x8000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// How WM_MDITILE arranges the children: side by side, or one above another.
inline constexpr UINT MDITILE_VERTICAL = 0x0;
inline constexpr UINT MDITILE_HORIZONTAL = 0x1;

// Current state of a key while a message is handled: negative while it is down.
SHORT GetKeyState(int virtualKey);

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the window with menu and accelerators `resourceId` (when registered) and runs OnCreate.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr);
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    void RecalcLayout() {}
    void EnableDocking(DWORD style) { m_dockStyle = style; }
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void SetMessageText(const char* text);
    CStatusBar* GetStatusBar() const { return m_statusBar; }
    // The created bar whose window id is `id` (AFX_IDW_TOOLBAR, AFX_IDW_STATUS_BAR, ...): the first made.
    CControlBar* GetControlBar(UINT id) const;
    // View > Toolbar and View > Status Bar: show or hide the bar, or check the item while it is shown.
    BOOL OnBarCheck(UINT id, CCmdUI* cmdUI);
    UINT GetResourceId() const { return m_resourceId; }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    BOOL DestroyWindow() override;
    void OnClose() override;
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    // Runs the update handlers of the toolbar buttons and status panes (the idle-time update).
    void OnIdleUpdateCmdUI();
    // Routes a command the way a menu choice or accelerator does; TRUE when a handler ran.
    BOOL RouteCommand(UINT id);

    void OnHelp();
    void OnContextHelp();
    void OnHelpFinder();

    BOOL m_bAutoMenuEnable = TRUE;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    // The menu bar for `menuId` (the frame's own when the active document has none).
    void ShowMenu(UINT menuId);
    virtual void PostNcDestroy();

    BOOL m_bAutoDelete = FALSE;

private:
    friend class CToolBar;
    friend class CStatusBar;
    friend class CDocTemplate;
    void UpdateAction(class QAction* action);

    UINT m_resourceId = 0;
    CView* m_pActiveView = nullptr;
    std::vector<CView*> m_ownedViews;
    std::vector<CControlBar*> m_bars;
    CStatusBar* m_statusBar = nullptr;
    DWORD m_dockStyle = 0;
    std::unique_ptr<QTimer> m_idleTimer;
};

class CMDIFrameWnd : public CFrameWnd {
public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr) override;
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CWnd* child);
    // Tiles the children side by side (MDITILE_VERTICAL) or one above another (MDITILE_HORIZONTAL).
    void MDITile(UINT how = MDITILE_VERTICAL);
    // Lays the children over one another, each a title bar lower and to the right, all of one size that
    // leaves the last one ending at the area's corner.
    void MDICascade();
    void MDINext();
    std::vector<CMDIChildWnd*> GetChildren() const;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    QMdiArea* GetMdiArea() const;

    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

private:
    // Lays out the shown children by `how` (side by side, stacked or cascaded) and keeps the arrangement
    // while the area changes size, until a child is moved, sized, shown or hidden otherwise.
    void Arrange(UINT how);
    void FollowAreaSize();

    UINT m_arrangement = 0; // 0: none kept
    std::vector<RECT> m_arranged;
};

class CMDIChildWnd : public CFrameWnd {
public:
    CMDIChildWnd();
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_mdiFrame; }
    void MDIActivate();
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    CMDIFrameWnd* m_mdiFrame = nullptr;
};
