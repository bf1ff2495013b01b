// CWnd: a window of the suite over a Qt widget. Handlers are virtual functions the widget's events call;
// controls are reached by id; timers, capture, help and painting into the window's own image live here.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/cmd_target.h"
#include "corvane/ui/geometry.h"
#include "corvane/ui/window_constants.h"

#include <map>
#include <memory>
#include <string>

class QWidget;
class QImage;
class QTimer;
class CDC;
class CFont;

// A window's handle: a 32-bit token that stands for its widget while the widget lives, so that it fits an
// argument of 32 bits (a long of an automation call) and means the same window to every module of the
// process. A token outlived by its widget is no window.
struct HWND__;
using HWND = HWND__*;

struct MSG {
    void* hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct HELPINFO {
    UINT cbSize;
    int iContextType; // HELPINFO_WINDOW or HELPINFO_MENUITEM
    int iCtrlId;
    void* hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};

constexpr WPARAM MAKEWPARAM(UINT low, UINT high) {
    return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr WORD LOWORD(UINT_PTR v) {
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(UINT_PTR v) {
    return WORD((v >> 16) & 0xFFFF);
}

// SetWindowPos flags and z-order markers.
inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;
// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x1;
inline constexpr UINT RDW_ERASE = 0x4;
inline constexpr UINT RDW_UPDATENOW = 0x100;
// Mouse and key state flags of the mouse handlers.
inline constexpr UINT MK_LBUTTON = 0x1;
inline constexpr UINT MK_RBUTTON = 0x2;
inline constexpr UINT MK_SHIFT = 0x4;
inline constexpr UINT MK_CONTROL = 0x8;

// Sizes of the screen the program runs on.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt side: the widget behind this window (null before creation or after destruction).
    QWidget* GetSafeWidget() const;
    // The window object of a widget: the one attached to it, or a control wrapper kept while it lives.
    static CWnd* FromWidget(QWidget* widget);
    // The window's handle (null without a widget); the same token for as long as the widget lives.
    HWND GetSafeHwnd() const;
    // The window object of a handle; null for a handle whose widget is gone or that never was one.
    static CWnd* FromHandle(HWND handle);
    // Attaches this object to an existing widget (a control of a dialog, a frame's client).
    void Attach(QWidget* widget);
    QWidget* Detach();
    // Takes over the dialog control `id` of `parent` (a custom window placed by the dialog's template).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Creates a plain child window that paints through OnPaint and receives mouse and key input.
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id);
    virtual BOOL DestroyWindow();

    // The font the window's text is drawn in, as a LOGFONT (kept by the window, valid until the next call);
    // SetFont draws it in `font` from now on (the caller keeps the font).
    CFont* GetFont() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    void SetWindowText(const char* text);
    int GetWindowText(std::string& text) const;
    int GetWindowText(CString& text) const;
    // The text as typed, every character kept (the ANSI forms above turn what the code page lacks into '?').
    int GetWindowText(std::u16string& text) const;
    std::string GetWindowTextString() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The active top-level window of the program, or null.
    static CWnd* GetActiveWindow();
    // Whether another window of the program waits modally for the user (a dialog, a message box).
    BOOL IsModalWindowWaiting() const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;

    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const char* text);
    int GetDlgItemText(int id, std::string& text) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ScreenToClient(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    // Puts a top-level window in the middle of its owner, or of the screen when it has none.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // Positions in the parent's client coordinates (screen coordinates for a top-level window).
    // `insertAfter` &wndTopMost keeps a top-level window above the others, &wndNoTopMost lets it go under
    // others again (never over a window that waits modally), &wndBottom puts it below them.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Marks the window for repainting: its next paint runs OnPaint into the window's image, which `erase`
    // first clears to the background.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);
    CWnd* SetCapture();
    static void ReleaseCapture();
    static CWnd* GetCapture();

    // Opens help `data` with `command` through the help hook.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    BOOL EnableToolTips(BOOL enable = TRUE);
    // Delivers a message the way the window's own handlers would receive it.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The top-level window made by Create with class `className` and titled `windowName`; a null argument
    // matches any. Null when there is none.
    static CWnd* FindWindow(const char* className, const char* windowName);

    // Handlers.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual int OnCreate();
    virtual void OnDestroy() {}
    virtual void OnClose();
    virtual void OnPaint();
    virtual void OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {}
    virtual void OnTimer(UINT_PTR /*id*/) {}
    virtual void OnLButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonDblClk(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnRButtonDown(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnRButtonUp(UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnMouseMove(UINT /*flags*/, CPoint /*point*/) {}
    virtual BOOL OnMouseWheel(UINT /*flags*/, short /*delta*/, CPoint /*point*/) { return FALSE; }
    virtual void OnKeyDown(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnKeyUp(UINT /*key*/, UINT /*repeat*/, UINT /*flags*/) {}
    virtual void OnSetFocus(CWnd* /*old*/) {}
    virtual void OnKillFocus(CWnd* /*next*/) {}
    virtual void OnHScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}
    virtual void OnVScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}
    virtual void OnContextMenu(CWnd* /*window*/, CPoint /*point*/) {}
    // WM_HELP: F1 or a context-help click on a control; TRUE when handled.
    virtual BOOL OnHelpInfo(HELPINFO* /*info*/) { return FALSE; }
    // A tool-tip request for control `id`; TRUE and `text` when the control has a tip.
    virtual BOOL OnToolTipText(UINT /*id*/, std::string& /*text*/) { return FALSE; }

    // The widget whose area is the client area (a scrolling view's viewport).
    virtual QWidget* GetPaintWidget() const { return m_widget; }
    // The window's own image: painting and client drawing go there; the widget shows it.
    QImage& BackBuffer();
    // Runs OnPaint now when the window is marked invalid (the widget's paint event calls this).
    void PaintIntoBuffer();

protected:
    // The widget made by Create; a subclass may make a different one (a scrolling view, a frame).
    virtual QWidget* CreateWidget(QWidget* parent);
    void SetWidget(QWidget* widget);

private:
    friend class CDC;
    QWidget* m_widget = nullptr;
    bool m_ownsWidget = false;
    std::unique_ptr<QImage> m_buffer;
    mutable std::unique_ptr<CFont> m_font;
    bool m_invalid = true;
    bool m_erase = false; // the next repaint erases the background first
    std::map<UINT_PTR, std::unique_ptr<QTimer>> m_timers;
    struct WidgetWatch;
    std::unique_ptr<WidgetWatch> m_watch;
};
