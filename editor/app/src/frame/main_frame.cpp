// The main frame's making, its key filter, and its stage bars.
#include "frame/main_frame.h"

#include "corvane/base/strings.h"
#include "corvane/ui/app.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/progress_windows.h"
#include "frame/resource_ids.h"

namespace {

// The array order is the pane order: the separator is pane 0, the size pane 1, and so on to
// ID_INDICATOR_EXT at 6, so an entry put in the middle shifts the index of those after it.
constexpr UINT kIndicators[] = {ID_SEPARATOR,       ID_INDICATOR_SIZE,   ID_INDICATOR_IMAGE,
                                ID_INDICATOR_WORLD, ID_INDICATOR_SCREEN, ID_INDICATOR_ZOOM,
                                ID_INDICATOR_EXT};
// OR-ed into the style a bar already has, so the alignment bits given at its creation stay set.
constexpr DWORD kShownBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
// F1 pressed, not repeated: scan code 0x3B, repeat count 1.
constexpr LPARAM kFirstF1Press = 0x003B0001;
// Asks for the issuer's X509 certificate; only a window of this process can post it.
constexpr UINT kSelectX509Message = WM_USER + 100;
// The profile keeps the index of the chosen entry here, not the pen width: a width of 6 is stored
// as 2.
constexpr const char* kLineWidthSection = "Line_Width";
constexpr const char* kLineWidthKey = "combo_sel";
// First of four consecutive string ids, 32861 to 32864; their order must match the start of
// kWidths in GetLineWidth.
constexpr UINT kLineWidthTexts = 32861;

const DialogTemplate kOutlineBarTemplate{
    IDD_OUTLINE_BAR,
    "",
    70,
    20,
    {{IDC_OUTLINE_VIEW_MODE, ControlKind::Static, "Outline view", 4, 5, 62, 10}}};

// Indexed directly by the view mode, so the order is fixed by the mode numbers, and the upper
// bound in SetViewMode must follow any change in length.
const char* const kViewModes[] = {"Horizontal Hints", "Vertical Hints", "Horizontal Guides",
                                  "Vertical Guides", "Outline view"};

} // namespace

// Changes the text only. The stored mode stays, so after SetViewMode(1) and this call GetViewMode
// still returns 1.
void COutlineBar::ShowOutlineViewCaption() {
    SetDlgItemText(IDC_OUTLINE_VIEW_MODE, "Outline view");
}

void COutlineBar::SetViewMode(SHORT mode) {
    // Keeps the index inside kViewModes; a mode of 5 returns before either the stored mode or the
    // caption changes.
    if (mode < 0 || mode > 4)
        return;
    m_viewMode = mode;
    SetDlgItemText(IDC_OUTLINE_VIEW_MODE, kViewModes[mode]);
}

// Both progress dialog objects exist from construction on, whereas the outline bar object is only
// made in OnCreate; until then GetOutlineBar returns null.
CMainFrame::CMainFrame()
    : m_vectorizeProgress(std::make_unique<CVectorizeProgressDlg>()),
      m_fontProgress(std::make_unique<CFontProgressDlg>()) {
    m_bAutoDelete = TRUE;
    MapCommand(ID_HELP_FINDER, &CFrameWnd::OnHelpFinder);
    MapCommand(ID_DEFAULT_HELP, &CFrameWnd::OnHelpFinder);
    MapCommand(ID_HELP, &CFrameWnd::OnHelp);
    MapCommand(ID_CONTEXT_HELP, &CFrameWnd::OnContextHelp);
    MapCommand(ID_CREATE_ISSUER_CERTIFICATE, &CMainFrame::OnCreateIssuerCertificate);
    MapCommand(ID_USE_ISSUER_CERTIFICATE, &CMainFrame::OnUseIssuerCertificate);
    MapCommand(ID_UPDATE_CERTIFICATE_IN_FILES, &CMainFrame::OnUpdateCertificateInFiles);
    MapCommand(ID_SELECT_PRIVATE_KEY_FILE, &CMainFrame::OnSelectPrivateKeyFile);
    MapCommand(ID_SELECT_X509_CERTIFICATE, &CMainFrame::OnSelectX509Certificate);
    MapCommand(ID_SET_SIGNABLE_DATA, &CMainFrame::OnSetSignableData);
    MapCommand(ID_UPDATE_INKMARK_PROPERTIES, &CMainFrame::OnUpdateInkmarkProperties);
    MapCommand(ID_DUPLICATE_INKMARK, &CMainFrame::OnDuplicateInkmark);
    // Two command ids lead to the same handler, but only ID_SCANNER gets an update handler below.
    MapCommand(ID_SCANNER, &CMainFrame::OnAcquire);
    MapCommand(ID_ACQUIRE, &CMainFrame::OnAcquire);
    MapUpdate(ID_SCANNER, &CMainFrame::OnUpdateScanner);
    MapCommand(ID_SELECT_SOURCE, &CMainFrame::OnSelectSource);
}

CMainFrame::~CMainFrame() {
    // Repeats the call in OnDestroy, so that the pointers to this frame are withdrawn even if the
    // window was never destroyed through that path.
    corvane::SetZarnFeedback(nullptr, nullptr);
}

// A result of -1 makes the window's creation fail. Both such exits come before the frame is
// registered for feedback, so a half-made frame is never reported to.
int CMainFrame::OnCreate() {
    if (!m_startBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_startBar.LoadToolBar(IDR_START_BAR)) {
        AfxMessageBox(IDS_NO_TOOLBAR, MB_OKCANCEL);
        return -1;
    }
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_statusBar.SetIndicators(kIndicators, int(std::size(kIndicators)))) {
        AfxMessageBox(IDS_NO_STATUS_BAR, MB_OKCANCEL);
        return -1;
    }
    m_startBar.SetBarStyle(m_startBar.GetBarStyle() | kShownBarStyle);
    // The bar and the frame must both allow docking before DockControlBar can place the bar.
    // Although created with CBRS_TOP, the start bar ends up at the left.
    m_startBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_startBar, AFX_IDW_DOCKBAR_LEFT);
    // Only the object is made here; its window waits for ShowOutlineBar. The hide, visibility and
    // hit-test methods dereference this pointer even while the created flag is FALSE, so it must
    // be set before any of them runs.
    m_outlineBar = std::make_unique<COutlineBar>();
    // Kept in a member because SetStatusBarFont hands the same font to the status bar again later.
    m_statusFont.CreateFont(14, 5, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS,
                            "MS Sans Serif");
    m_statusBar.SetFont(&m_statusFont);
    // The tracer, the Zarn model and the TrueType builder report to this frame from now on.
    corvane::SetZarnFeedback(this, this);
    return 0;
}

void CMainFrame::OnDestroy() {
    // Comes first, so that no builder can report into the progress windows closed by the next
    // lines.
    corvane::SetZarnFeedback(nullptr, nullptr);
    CloseVectorizeProgress();
    CloseFontProgress();
    // The source manager has to be closed while its library is still loaded, hence before
    // UnloadSourceManager.
    CloseSourceManager(nullptr);
    UnloadSourceManager();
    CMDIFrameWnd::OnDestroy();
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // F1 puts the frame in help mode for as long as its key is handled: no help window ships to take the
    // mouse over afterwards, and a capture left behind would keep every click from menus and dialogs.
    const bool helpMode = msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && msg->lParam == kFirstF1Press;
    // The whole lParam is compared, so a held key does not match: its repeats have bit 30 set,
    // giving 0x403B0001, and take no capture.
    if (helpMode)
        SetCapture();
    // The result is held back so that the capture is released whichever way the message was
    // handled.
    const BOOL taken = TranslateFrameMessage(msg);
    if (helpMode)
        ReleaseCapture();
    return taken;
}

// The order decides who gets a message: the scanner source, then the key target view, then the
// base class with its accelerators. The certificate message runs its handler first and still
// passes on through the rest.
BOOL CMainFrame::TranslateFrameMessage(MSG* msg) {
    if (msg->message == kSelectX509Message)
        OnSelectX509Certificate();
    // An enabled source sees every message first; one it takes goes no further.
    if (ProcessEvent(msg))
        return TRUE;
    if (msg->message == WM_KEYDOWN) {
        // The environment can be null; then no splash is closed, no view is looked up, and the key
        // goes to the base class.
        CEditorEnvironment* editor = GetEditorEnvironment();
        if (editor)
            editor->DestroySplash();
        // A key for the editing view that asked for them is neither translated nor dispatched.
        if (CWnd* view = editor ? editor->GetKeyTargetView(m_keyTarget) : nullptr) {
            // The view gets the virtual key code alone. Repeat count and flags are passed as 0, so
            // it cannot tell a held key from a fresh press.
            view->OnKeyDown(UINT(msg->wParam), 0, 0);
            // Skips the base class, so no accelerator fires for this key press while a view is the
            // target.
            return TRUE;
        }
    }
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::SetKeyTarget(int mode) {
    // A value outside 0 to 2 is ignored and the previous target stays in force; it does not reset
    // the target to none.
    if (mode >= kKeyTargetNone && mode <= kKeyTargetSymbolView)
        m_keyTarget = mode;
}

void CMainFrame::SetStatusBarFont() {
    m_statusBar.SetFont(&m_statusFont);
}

// Makes and styles the bar but neither docks it nor sets its created flag; that is left to the
// caller. It shows the failure message itself, so callers only need to return.
BOOL CMainFrame::CreateBar(CToolBar& bar, UINT id) {
    if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) || !bar.LoadToolBar(id)) {
        AfxMessageBox(IDS_NO_TOOLBAR, MB_OKCANCEL);
        return FALSE;
    }
    bar.SetBarStyle(bar.GetBarStyle() | kShownBarStyle);
    return TRUE;
}

// Without `dock` the bar reappears where the user last left it; with it, the bar goes back to its
// first site. Callers run RecalcLayout afterwards.
void CMainFrame::ShowAgain(CControlBar& bar, BOOL dock, UINT dockBarId) {
    ShowControlBar(&bar, TRUE, TRUE);
    if (dock)
        DockControlBar(&bar, dockBarId);
}

// The layout is recalculated even when the bar was never made, so callers need not check first.
void CMainFrame::HideIfMade(CControlBar& bar, BOOL made) {
    if (made)
        ShowControlBar(&bar, FALSE, FALSE);
    RecalcLayout();
}

BOOL CMainFrame::IsMadeAndVisible(const CControlBar& bar, BOOL made) const {
    // The flag is tested first, so a bar that has no window yet is not asked about its visibility.
    return made && bar.IsWindowVisible();
}

// Hides four bars directly instead of through HideIfMade, so the layout is recalculated once at
// the end. The hinting and outline bars are left alone; LeaveSymbolStage hides those.
void CMainFrame::ShowStartBar() {
    if (m_symbolEditBarCreated)
        ShowControlBar(&m_symbolEditBar, FALSE, FALSE);
    if (m_lineWidthBarCreated)
        ShowControlBar(&m_lineWidthBar, FALSE, FALSE);
    if (m_bitmapStageBarCreated)
        ShowControlBar(&m_bitmapStageBar, FALSE, FALSE);
    if (m_symbolStageBarCreated)
        ShowControlBar(&m_symbolStageBar, FALSE, FALSE);
    ShowControlBar(&m_startBar, TRUE, FALSE);
    RecalcLayout();
}

void CMainFrame::HideStartBar() {
    ShowControlBar(&m_startBar, FALSE, FALSE);
    RecalcLayout();
}

BOOL CMainFrame::ShowBitmapStageBar(BOOL dock) {
    // The pattern of the stage bars: the first call creates and docks the bar whatever `dock`
    // says, and later calls only show it again. The flag is set last, so a failed creation leaves
    // it FALSE.
    if (!m_bitmapStageBarCreated) {
        if (!CreateBar(m_bitmapStageBar, IDR_BITMAP_STAGE_BAR))
            return FALSE;
        m_bitmapStageBar.EnableDocking(CBRS_ALIGN_LEFT);
        DockControlBar(&m_bitmapStageBar, AFX_IDW_DOCKBAR_LEFT);
        m_bitmapStageBarCreated = TRUE;
    } else
        ShowAgain(m_bitmapStageBar, dock, AFX_IDW_DOCKBAR_LEFT);
    RecalcLayout();
    return TRUE;
}

BOOL CMainFrame::CreateLineWidthBar() {
    if (!CreateBar(m_lineWidthBar, IDR_LINE_WIDTH_BAR))
        return FALSE;
    // For a separator the last argument is a width in pixels, not a picture index. Item 4 becomes
    // a 100-pixel gap that the combo box will cover.
    m_lineWidthBar.SetButtonInfo(0, ID_LINE_WIDTH_ROOM, TBBS_SEPARATOR, 72);
    m_lineWidthBar.SetButtonInfo(3, ID_LINE_WIDTH_GAP, TBBS_SEPARATOR, 10);
    m_lineWidthBar.SetButtonInfo(4, ID_LINE_WIDTH_COMBO, TBBS_SEPARATOR, 100);
    m_lineWidthBar.SetButtonInfo(5, ID_LINE_WIDTH_READ, TBBS_SEPARATOR, 10);
    RECT place;
    // Read only after the widths are set, since they decide where item 4 lies and how wide it is.
    m_lineWidthBar.GetItemRect(4, &place);
    place.top = 3;
    // For a drop-down list the height includes the opened list, so the 110 pixels from 3 to 113
    // leave room for the entries, not just for the closed box.
    place.bottom = 3 + 110;
    if (!m_lineWidthBar.m_comboBox.Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, place, &m_lineWidthBar,
                                          ID_LINE_WIDTH_COMBO)) {
        AfxMessageBox(IDS_NO_TOOLBAR, MB_OKCANCEL);
        return FALSE;
    }
    // The box has no sort style, so the texts keep this order and get indexes 0 to 3, which
    // GetLineWidth turns into widths.
    for (UINT id = kLineWidthTexts; id < kLineWidthTexts + 4; ++id)
        m_lineWidthBar.m_comboBox.AddString(corvane::loadString(id).c_str());
    m_lineWidthBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_lineWidthBar);
    return TRUE;
}

BOOL CMainFrame::ShowLineWidthBar(BOOL dock) {
    if (!m_lineWidthBarCreated) {
        if (!CreateLineWidthBar())
            return FALSE;
        m_lineWidthBarCreated = TRUE;
    } else {
        ShowControlBar(&m_lineWidthBar, TRUE, FALSE);
        if (dock)
            DockControlBar(&m_lineWidthBar);
    }
    // Runs on every show, so a choice not yet written to the profile is replaced by the stored
    // one. With nothing stored, index 0 is selected.
    m_lineWidthBar.m_comboBox.SetCurSel(int(AfxGetApp()->GetProfileInt(kLineWidthSection, kLineWidthKey, 0)));
    RecalcLayout();
    return TRUE;
}

BOOL CMainFrame::ShowSymbolStageBar(BOOL dock) {
    if (!m_symbolStageBarCreated) {
        if (!CreateBar(m_symbolStageBar, IDR_SYMBOL_STAGE_BAR))
            return FALSE;
        m_symbolStageBar.EnableDocking(CBRS_ALIGN_LEFT);
        DockControlBar(&m_symbolStageBar, AFX_IDW_DOCKBAR_LEFT);
        m_symbolStageBarCreated = TRUE;
    } else
        ShowAgain(m_symbolStageBar, dock, AFX_IDW_DOCKBAR_LEFT);
    RecalcLayout();
    return TRUE;
}

BOOL CMainFrame::ShowSymbolEditBar(BOOL dock) {
    if (!m_symbolEditBarCreated) {
        if (!CreateBar(m_symbolEditBar, IDR_SYMBOL_EDIT_BAR))
            return FALSE;
        // Widens the leading separator to 72 pixels, as on the line-width bar, before the bar is
        // docked.
        m_symbolEditBar.SetButtonInfo(0, ID_SYMBOL_EDIT_ROOM, TBBS_SEPARATOR, 72);
        m_symbolEditBar.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_symbolEditBar, AFX_IDW_DOCKBAR_TOP);
        m_symbolEditBarCreated = TRUE;
    } else
        ShowAgain(m_symbolEditBar, dock, AFX_IDW_DOCKBAR_TOP);
    RecalcLayout();
    return TRUE;
}

// Returns nothing, unlike the other stage bars' show methods; a caller can learn of a failure
// through IsHintingBarVisible.
void CMainFrame::ShowHintingBar(BOOL dock) {
    if (!m_hintingBarCreated) {
        if (!CreateBar(m_hintingBar, IDR_HINTING_BAR))
            return;
        m_hintingBar.SetBarStyle(m_hintingBar.GetBarStyle() | CBRS_ALIGN_LEFT);
        m_hintingBar.EnableDocking(CBRS_ALIGN_LEFT);
        DockControlBar(&m_hintingBar, AFX_IDW_DOCKBAR_LEFT);
        m_hintingBarCreated = TRUE;
    } else
        ShowAgain(m_hintingBar, dock, AFX_IDW_DOCKBAR_LEFT);
    RecalcLayout();
}

BOOL CMainFrame::ShowOutlineBar(BOOL dock) {
    if (!m_outlineBarCreated) {
        // A dialog bar, so it is built from the template rather than by CreateBar, and a failure
        // here returns FALSE without showing a message.
        if (!m_outlineBar->Create(this, kOutlineBarTemplate,
                                  CBRS_ALIGN_LEFT | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC, IDD_OUTLINE_BAR))
            return FALSE;
        m_outlineBar->EnableDocking(CBRS_ALIGN_LEFT);
        DockControlBar(m_outlineBar.get(), AFX_IDW_DOCKBAR_LEFT);
        m_outlineBarCreated = TRUE;
    } else
        ShowAgain(*m_outlineBar, dock, AFX_IDW_DOCKBAR_LEFT);
    RecalcLayout();
    return TRUE;
}

void CMainFrame::HideBitmapStageBar() {
    HideIfMade(m_bitmapStageBar, m_bitmapStageBarCreated);
}
void CMainFrame::HideSymbolStageBar() {
    HideIfMade(m_symbolStageBar, m_symbolStageBarCreated);
}
void CMainFrame::HideLineWidthBar() {
    HideIfMade(m_lineWidthBar, m_lineWidthBarCreated);
}
void CMainFrame::HideSymbolEditBar() {
    HideIfMade(m_symbolEditBar, m_symbolEditBarCreated);
}
void CMainFrame::HideHintingBar() {
    HideIfMade(m_hintingBar, m_hintingBarCreated);
}
void CMainFrame::HideOutlineBar() {
    HideIfMade(*m_outlineBar, m_outlineBarCreated);
}

BOOL CMainFrame::IsSymbolEditBarVisible() const {
    return IsMadeAndVisible(m_symbolEditBar, m_symbolEditBarCreated);
}
BOOL CMainFrame::IsSymbolStageBarVisible() const {
    return IsMadeAndVisible(m_symbolStageBar, m_symbolStageBarCreated);
}
BOOL CMainFrame::IsHintingBarVisible() const {
    return IsMadeAndVisible(m_hintingBar, m_hintingBarCreated);
}
BOOL CMainFrame::IsOutlineBarVisible() const {
    return IsMadeAndVisible(*m_outlineBar, m_outlineBarCreated);
}

// The symbol stage bar and the line-width bar are not among the three bars hidden here; a caller
// that wants them gone must hide them itself.
void CMainFrame::LeaveSymbolStage(BOOL stay) {
    HideSymbolEditBar();
    HideHintingBar();
    HideOutlineBar();
    if (!stay)
        SendMessage(WM_MDINEXT);
}

BOOL CMainFrame::HitTestControlBars(POINT screenPoint) const {
    // Each bar is paired with its created flag so that bars without a window are skipped. The
    // start bar is not in the list, so a point on it gives FALSE.
    const std::pair<const CControlBar*, BOOL> bars[] = {
        {&m_symbolEditBar, m_symbolEditBarCreated},   {&m_lineWidthBar, m_lineWidthBarCreated},
        {&m_bitmapStageBar, m_bitmapStageBarCreated}, {&m_symbolStageBar, m_symbolStageBarCreated},
        {&m_hintingBar, m_hintingBarCreated},         {m_outlineBar.get(), m_outlineBarCreated}};
    for (const auto& [bar, made] : bars) {
        if (!IsMadeAndVisible(*bar, made))
            continue;
        RECT area;
        bar->GetWindowRect(&area);
        // Right and bottom edges are excluded: a bar spanning x from 0 to 40 holds 39 but not 40,
        // so of two bars side by side only one claims the shared edge.
        if (screenPoint.x >= area.left && screenPoint.x < area.right && screenPoint.y >= area.top &&
            screenPoint.y < area.bottom)
            return TRUE;
    }
    return FALSE;
}

// Also writes the profile, so it is more than a getter: reading the width is what saves the user's
// choice.
SHORT CMainFrame::GetLineWidth() {
    static const SHORT kWidths[] = {1, 3, 6, 9, 100};
    // A missing bar and an empty selection both give -1, which stores index 0 and returns width 1.
    const int selection = m_lineWidthBarCreated ? m_lineWidthBar.m_comboBox.GetCurSel() : -1;
    if (selection < 0) {
        AfxGetApp()->WriteProfileInt(kLineWidthSection, kLineWidthKey, 0);
        return 1;
    }
    // An index past the table is returned as the width itself and not saved, which keeps the
    // lookup below in range.
    if (selection > 4)
        return SHORT(selection);
    AfxGetApp()->WriteProfileInt(kLineWidthSection, kLineWidthKey, selection);
    // The four entries of the box give 1, 3, 6 and 9; choosing the third, index 2, stores 2 and
    // returns 6.
    return kWidths[selection];
}

// Before the bar is made this does nothing and the request is not remembered, so the picture must
// be set after ShowHintingBar. The other picture swaps below follow the same rule for their bars.
void CMainFrame::SetHintingBarBmpShown() {
    if (m_hintingBarCreated)
        m_hintingBar.LoadBitmap(IDB_HINTING_BMP_SHOWN);
}
void CMainFrame::SetHintingBarBmpHidden() {
    if (m_hintingBarCreated)
        m_hintingBar.LoadBitmap(IDB_HINTING_BMP_HIDDEN);
}
// This and the next three methods load different pictures into the same bar, so the last call
// decides what is shown.
void CMainFrame::SetEditBarFillControls() {
    if (m_symbolEditBarCreated)
        m_symbolEditBar.LoadBitmap(IDB_EDIT_FILL_CONTROLS);
}
void CMainFrame::SetEditBarFillNoControls() {
    if (m_symbolEditBarCreated)
        m_symbolEditBar.LoadBitmap(IDB_EDIT_FILL_NO_CONTROLS);
}
void CMainFrame::LoadEditBarBitmap() {
    if (m_symbolEditBarCreated)
        m_symbolEditBar.LoadBitmap(IDB_EDIT_CONTROLS);
}
void CMainFrame::SetEditBarNoControls() {
    if (m_symbolEditBarCreated)
        m_symbolEditBar.LoadBitmap(IDB_EDIT_NO_CONTROLS);
}
void CMainFrame::SetLineWidthBarBackgroundPen() {
    if (m_lineWidthBarCreated)
        m_lineWidthBar.LoadBitmap(IDB_LINE_WIDTH_BACKGROUND_PEN);
}
void CMainFrame::SetLineWidthBarInkPen() {
    if (m_lineWidthBarCreated)
        m_lineWidthBar.LoadBitmap(IDB_LINE_WIDTH_INK_PEN);
}
