// The splash window's growth, reveal, version text and wait, on its three timers.
#include "frame/splash_window.h"

#include "corvane/ui/gdi.h"
#include "frame/editor_environment.h"
#include "frame/resource_ids.h"

#include <cstring>

namespace {

// The window grows on ticks 1 to 24 and keeps its size on ticks 25 to 29, so the grown picture
// stands for about 150 ms (five ticks of 30 ms) before the main window comes up.
constexpr int kGrowthSteps = 24;
constexpr int kGrowthTicks = 29;
// At timer 3's 200 ms a tick, 20 counts keep the finished splash up for about 4 seconds.
constexpr int kWaitCounts = 20;
constexpr int kStripStep = 10;
constexpr POINT kStripPlace{60, 20};
constexpr POINT kVersionPlace{130, 400};
constexpr const char* kVersion = "Version 2.3";

DialogTemplate SplashTemplate() {
    DialogTemplate t{
        IDD_SPLASH, "", 272, 242, {{IDC_SPLASH_PICTURE, ControlKind::Custom, "", 0, 0, 272, 242}}};
    // Assigned as the whole style, so the window has no caption or border and the picture control
    // can fill it.
    t.style = WS_POPUP;
    return t;
}

// The splash's face: what the memory context holds, shown from its top-left corner.
class SplashPicture : public CWnd {
public:
    // The dialog owns this window through m_picture, so the reference outlives its use here.
    explicit SplashPicture(CSplashDlg& splash) : m_splash(splash) {}
    void OnPaint() override {
        CPaintDC dc(this);
        m_splash.PaintPicture(dc);
    }
    void OnLButtonDown(UINT, CPoint) override { m_splash.CloseEarly(); }

private:
    CSplashDlg& m_splash;
};

} // namespace

int DibColorCount(const BITMAPINFOHEADER& header) {
    // 4 bits give 16 and 24 bits give 0; an 8-bit header with biClrUsed 20 gives 20 instead of
    // 256.
    int colors = header.biBitCount <= 8 ? 1 << header.biBitCount : 0;
    if (header.biClrUsed != 0)
        colors = int(header.biClrUsed);
    return colors;
}

CSplashDlg::CSplashDlg(CWnd* parent) : CDialog(SplashTemplate(), parent) {}

// Members go in reverse order of declaration, so each memory context is destroyed before the
// bitmap selected into it. Keep that order in the class.
CSplashDlg::~CSplashDlg() = default;

BOOL CSplashDlg::LoadResourceBitmap(UINT id, CBitmap& bitmap, int* colors) {
    const std::span<const BYTE> file = corvane::ui::FindBitmapResource(id);
    constexpr size_t kFileHeader = 14;
    // The size is tested first, so the header copy below stays inside the resource and a short one
    // never reaches LoadBitmap. On failure `colors` is left unwritten.
    if (file.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || !bitmap.LoadBitmap(id))
        return FALSE;
    BITMAPINFOHEADER header;
    // Copied rather than cast, because offset 14 is not a multiple of the header's 4-byte
    // alignment.
    std::memcpy(&header, file.data() + kFileHeader, sizeof header);
    if (colors)
        *colors = DibColorCount(header);
    return TRUE;
}

BOOL CSplashDlg::SelectPicture(UINT id) {
    auto bitmap = std::make_unique<CBitmap>();
    if (!LoadResourceBitmap(id, *bitmap, &m_colors))
        return FALSE;
    // The new bitmap is taken over only once it has loaded, so a failed load leaves the current
    // picture and its size alone. It must live as long as it is selected into m_memoryDC.
    m_bitmap = std::move(bitmap);
    m_bitmapSize = m_bitmap->GetSize();
    m_memoryDC.CreateCompatibleDC(nullptr);
    m_memoryDC.SelectObject(m_bitmap.get());
    return TRUE;
}

CWnd* CSplashDlg::Picture() const {
    return m_picture.get();
}

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_mode = 0;
    m_counter = 0;
    m_picture = std::make_unique<SplashPicture>(*this);
    m_picture->SubclassDlgItem(IDC_SPLASH_PICTURE, this);
    SelectPicture(IDB_SPLASH);
    // Needs the size set by SelectPicture. A 500-pixel-wide picture on a 1920-pixel screen starts
    // at 960 - 250 = 710.
    m_position = CPoint(GetSystemMetrics(SM_CXSCREEN) / 2 - m_bitmapSize.cx / 2,
                        GetSystemMetrics(SM_CYSCREEN) / 2 - m_bitmapSize.cy / 2);
    // Whole pixels per tick: a width of 500 gives 20, so the 24th step ends at 480.
    m_step = CSize(m_bitmapSize.cx / kGrowthSteps, m_bitmapSize.cy / kGrowthSteps);
    // The picture window has its full size from the start; the growing dialog around it uncovers
    // more of it on each step.
    m_picture->MoveWindow(0, 0, m_bitmapSize.cx, m_bitmapSize.cy);
    // Shown with no size at all; the first growth tick gives the window its place and extent.
    SetWindowPos(Stacking(), 0, 0, 0, 0, SWP_SHOWWINDOW);
    m_versionFont.CreateFont(24, 5, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS,
                             "MS Sans Serif");
    return TRUE;
}

void CSplashDlg::StartAnimation() {
    SetTimer(1, 30);
    m_mode = 1;
    m_counter = 0;
}

void CSplashDlg::PaintPicture(CDC& dc) {
    if (m_bitmap)
        dc.BitBlt(0, 0, m_bitmapSize.cx, m_bitmapSize.cy, &m_memoryDC, 0, 0, SRCCOPY);
}

void CSplashDlg::Hide() {
    SetWindowPos(&wndBottom, 0, 0, 360, 360, SWP_HIDEWINDOW);
}

// Hiding takes effect at once, while the teardown waits for the posted message, so the object is
// not deleted under its caller. OnDestroy stops the running timer.
void CSplashDlg::Close() {
    if (CEditorEnvironment* editor = GetEditorEnvironment())
        editor->ShowMainWindow();
    Hide();
    PostMessage(WM_DESTROY);
}

// Topmost until a dialog waits for the user (the start-up check's, a chooser): one hidden behind the splash
// could not be answered. From then on the splash goes on beneath the others.
const CWnd* CSplashDlg::Stacking() {
    // The flag latches: once a dialog has waited, the splash stays non-topmost even after that
    // dialog closes.
    m_steppedDown = m_steppedDown || IsModalWindowWaiting();
    return m_steppedDown ? &wndNoTopMost : &wndTopMost;
}

void CSplashDlg::OnTimer(UINT_PTR id) {
    CDialog::OnTimer(id);
    // Runs in any mode, but acts only on the first tick that finds a dialog waiting, since
    // Stacking sets m_steppedDown.
    if (!m_steppedDown && IsModalWindowWaiting())
        SetWindowPos(Stacking(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    switch (m_mode) {
    case 1:
        ++m_counter;
        if (m_counter <= kGrowthSteps) {
            // The top-left corner stays fixed while the size grows: with a step of 20 by 15, tick
            // 5 shows 100 by 75 pixels.
            SetWindowPos(Stacking(), m_position.x, m_position.y, m_counter * m_step.cx, m_counter * m_step.cy,
                         SWP_SHOWWINDOW);
            // RDW_UPDATENOW paints before this call returns, so the newly uncovered part does not
            // wait for a later WM_PAINT.
            m_picture->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        if (m_counter == kGrowthTicks) {
            if (CEditorEnvironment* editor = GetEditorEnvironment())
                editor->ShowMainWindow();
            // The main window comes up under the splash, which stays on top.
            SetWindowPos(Stacking(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            m_counter = 0;
            // Timer and mode change together, because OnDestroy uses m_mode as the id of the timer
            // to stop.
            KillTimer(1);
            SetTimer(2, 20);
            m_mode = 2;
        }
        return;
    case 2: {
        ++m_counter;
        // The first tick only loads the strip, so drawing begins at count 2 with a width of 20
        // pixels.
        if (m_counter == 1) {
            // The strip goes into a memory context of its own; the grown picture stays on the window.
            m_stripDC.CreateCompatibleDC(nullptr);
            m_strip = std::make_unique<CBitmap>();
            if (LoadResourceBitmap(IDB_SPLASH_STRIP, *m_strip, &m_colors))
                m_stripDC.SelectObject(m_strip.get());
            m_stripSize = m_strip->GetSize();
            return;
        }
        {
            // Drawn straight onto the picture window, outside OnPaint. Each tick copies the strip
            // again from its left edge, 10 pixels wider than before.
            CClientDC dc(m_picture.get());
            dc.BitBlt(kStripPlace.x, kStripPlace.y, kStripStep * m_counter, m_stripSize.cy, &m_stripDC, 0, 0,
                      SRCCOPY);
            // The test is strict: a strip 300 pixels wide is complete at count 30, but the version
            // appears and the timer changes at count 31.
            if (kStripStep * m_counter > m_stripSize.cx) {
                dc.SelectObject(&m_versionFont);
                dc.SetTextColor(RGB(255, 255, 255));
                dc.SetBkMode(TRANSPARENT);
                dc.TextOut(kVersionPlace.x, kVersionPlace.y, kVersion);
            }
        }
        m_picture->UpdateWindow();
        if (kStripStep * m_counter > m_stripSize.cx) {
            KillTimer(2);
            m_counter = 0;
            SetTimer(3, 200);
            m_mode = 3;
        }
        return;
    }
    case 3:
        if (++m_counter == kWaitCounts) {
            KillTimer(3);
            // Mode 0 tells OnDestroy that no timer is left to stop.
            m_mode = 0;
            Hide();
            PostMessage(WM_DESTROY);
        }
        return;
    default:
        return;
    }
}

LRESULT CSplashDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The splash posts WM_DESTROY to itself: it ends its animation and lets the application delete it.
    if (message == WM_DESTROY) {
        // The base WindowProc is bypassed for this message; OnDestroy calls the base class's
        // OnDestroy itself.
        OnDestroy();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSplashDlg::CloseEarly() {
    // Once OnDestroy has begun, a late key or click must not start a second teardown.
    if (m_ending)
        return;
    if (CEditorEnvironment* editor = GetEditorEnvironment())
        editor->ShowMainWindow();
    Hide();
    PostMessage(WM_DESTROY);
}

BOOL CSplashDlg::PreTranslateMessage(MSG* msg) {
    // The message is not swallowed: it still goes through the base class's handling after the
    // splash is told to close.
    if (msg->message == WM_KEYUP || msg->message == WM_LBUTTONDOWN)
        CloseEarly();
    return CDialog::PreTranslateMessage(msg);
}

void CSplashDlg::OnDestroy() {
    // Reached by the posted message, and again when the application destroys the window.
    if (m_ending)
        return;
    m_ending = true;
    if (CEditorEnvironment* editor = GetEditorEnvironment())
        editor->ShowMainWindow();
    if (m_mode >= 1 && m_mode <= 3)
        KillTimer(UINT_PTR(m_mode));
    CDialog::OnDestroy();
    // The application deletes this object now; nothing of it may be touched afterwards.
    if (CEditorEnvironment* editor = GetEditorEnvironment())
        editor->DestroySplash();
}
