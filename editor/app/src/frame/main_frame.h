// CorvaEd's MDI main window: the stage toolbars made on first use and shown or hidden by the views, the
// status bar the views write into, the outline dialog bar, the two progress windows, the routing of keys to
// the editing view that declared itself the key target, and the certificate and inkmark menu commands. It
// is how the tracer, the Zarn model and the TrueType builder report progress and show their messages.
#pragma once

#include "corvane/outline/font_build_frame.h"
#include "corvane/outline/zarn_feedback.h"
#include "corvane/scanner/twain_driver.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/gdi.h"

#include <memory>

class CFontProgressDlg;
class CVectorizeProgressDlg;

// A toolbar with one combo box over a separator.
class CComboToolBar : public CToolBar {
public:
    CComboBox m_comboBox;
};

// The dialog bar that names the symbol view's display mode.
class COutlineBar : public CDialogBar {
public:
    void ShowOutlineViewCaption();
    // 0 "Horizontal Hints", 1 "Vertical Hints", 2 "Horizontal Guides", 3 "Vertical Guides", 4 "Outline view";
    // other modes change nothing.
    void SetViewMode(SHORT mode);
    SHORT GetViewMode() const { return m_viewMode; }

private:
    SHORT m_viewMode = 0;
};

// Which editing view receives the keys the frame sees.
enum KeyTarget : int { kKeyTargetNone = 0, kKeyTargetBitmapView = 1, kKeyTargetSymbolView = 2 };

class CMainFrame : public CMDIFrameWnd,
                   public CTwainDriver,
                   public corvane::ZarnProgress,
                   public corvane::FontBuildFrame,
                   public corvane::MessageSink {
public:
    CMainFrame();
    ~CMainFrame() override;

    int OnCreate() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDestroy() override;

    // Stage bars.
    void ShowStartBar();
    void HideStartBar();
    BOOL ShowBitmapStageBar(BOOL dock);
    BOOL ShowLineWidthBar(BOOL dock);
    BOOL ShowSymbolStageBar(BOOL dock);
    BOOL ShowSymbolEditBar(BOOL dock);
    void ShowHintingBar(BOOL dock);
    BOOL ShowOutlineBar(BOOL dock);
    void HideBitmapStageBar();
    void HideSymbolStageBar();
    void HideLineWidthBar();
    void HideSymbolEditBar();
    void HideHintingBar();
    void HideOutlineBar();
    // Hides the symbol bars; unless `stay`, the other child window (the bitmap view's) becomes active.
    void LeaveSymbolStage(BOOL stay);
    // TRUE when the screen point lies on a created, visible stage bar.
    BOOL HitTestControlBars(POINT screenPoint) const;
    void SetKeyTarget(int mode);
    int GetKeyTarget() const { return m_keyTarget; }
    // The pen width chosen in the line-width box, which the profile keeps.
    SHORT GetLineWidth();
    CStatusBar* GetStatusBar() { return &m_statusBar; }
    void SetStatusBarFont();
    COutlineBar* GetOutlineBar() const { return m_outlineBar.get(); }
    BOOL IsSymbolEditBarVisible() const;
    BOOL IsSymbolStageBarVisible() const;
    BOOL IsHintingBarVisible() const;
    BOOL IsOutlineBarVisible() const;
    void SetRestoreSymbolBars(BOOL flag) { m_restoreSymbolBars = flag; }
    BOOL GetRestoreSymbolBars() const { return m_restoreSymbolBars; }
    void SetRestoreBitmapBars(BOOL flag) { m_restoreBitmapBars = flag; }
    BOOL GetRestoreBitmapBars() const { return m_restoreBitmapBars; }
    // Picture swaps of the symbol bars.
    void SetHintingBarBmpShown();
    void SetHintingBarBmpHidden();
    void SetEditBarFillControls();
    void SetEditBarFillNoControls();
    void LoadEditBarBitmap();
    void SetEditBarNoControls();
    // Picture swaps of the line-width bar.
    void SetLineWidthBarBackgroundPen();
    void SetLineWidthBarInkPen();

    // Progress windows.
    void OpenVectorizeProgress();
    void CloseVectorizeProgress() override;
    void SetProgressTotal(int count) override;
    void ProgressPreparing(int percent) override;
    void ProgressSettingContour(int index) override;
    void ProgressStageAContour(int index) override;
    void ProgressStageA(int percent) override;
    void ProgressStageB() override;
    void ProgressStageC() override;
    void ProgressStageDE(int percent, int which) override;
    void ProgressStageF(int direction) override;
    void ProgressStageG() override;
    void ProgressStageH() override;
    void OpenFontProgress();
    void StepFontProgress() override;
    void CloseFontProgress();
    CVectorizeProgressDlg* GetVectorizeProgress() const { return m_vectorizeProgress.get(); }
    CFontProgressDlg* GetFontProgress() const { return m_fontProgress.get(); }

    // The builders' messages.
    void ShowFontMessage(const char* text) override;
    void ShowMessage(UINT id, LPCSTR text) override;

    // Scanning: Scanner and Acquire, Select source, and the end of a session the user confirmed.
    void OnAcquire();
    void OnUpdateScanner(CCmdUI* ui);
    void OnSelectSource();
    void CloseTwain();
    // Each scanned image opens as a bitmap document; every failure shows the one scanning message.
    void OnImage(HGLOBAL image) override;
    void OnError(int code) override;
    // The source's own window, found by its title first and then by its class; null when none is open.
    static CWnd* FindScannerWindow();

    // Engine commands.
    void OnCreateIssuerCertificate();
    void OnUseIssuerCertificate();
    void OnUpdateCertificateInFiles();
    void OnSelectPrivateKeyFile();
    void OnSelectX509Certificate();
    void OnSetSignableData();
    void OnUpdateInkmarkProperties();
    // Duplicate inkmark: a new inkmark file from one whose owner logs in first.
    void OnDuplicateInkmark();

    // The bars, for the views and the tests.
    CToolBar m_startBar;
    CToolBar m_bitmapStageBar;
    CToolBar m_symbolStageBar;
    CComboToolBar m_lineWidthBar;
    CToolBar m_symbolEditBar;
    CToolBar m_hintingBar;

private:
    // Makes `bar` from toolbar resource `id`; string 61254 and FALSE when it cannot be made.
    BOOL CreateBar(CToolBar& bar, UINT id);
    // Shows a made bar again and, when asked, docks it at `dockBarId` again.
    void ShowAgain(CControlBar& bar, BOOL dock, UINT dockBarId);
    void HideIfMade(CControlBar& bar, BOOL made);
    BOOL IsMadeAndVisible(const CControlBar& bar, BOOL made) const;
    BOOL CreateLineWidthBar();
    void RefocusActiveWindow();
    // The frame's handling of a message of the thread: the scanner's, the key target's, the accelerators.
    BOOL TranslateFrameMessage(MSG* msg);

    CStatusBar m_statusBar;
    std::unique_ptr<COutlineBar> m_outlineBar;
    std::unique_ptr<CVectorizeProgressDlg> m_vectorizeProgress;
    std::unique_ptr<CFontProgressDlg> m_fontProgress;
    BOOL m_bitmapStageBarCreated = FALSE;
    BOOL m_symbolStageBarCreated = FALSE;
    BOOL m_symbolEditBarCreated = FALSE;
    BOOL m_hintingBarCreated = FALSE;
    BOOL m_outlineBarCreated = FALSE;
    BOOL m_lineWidthBarCreated = FALSE;
    BOOL m_restoreSymbolBars = FALSE;
    BOOL m_restoreBitmapBars = FALSE;
    int m_keyTarget = kKeyTargetNone;
    CFont m_statusFont;
};
