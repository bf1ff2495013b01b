// The main frame's scanning commands over its acquisition driver: Scanner and Acquire bring up the
// source's window, Select source lets the user choose the source, and each image scanned opens as a
// bitmap document.
#include "corvane/devices/twain_source_manager.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"

namespace {

constexpr const char* kTwainErrorText = "A TWAIN error occurred.";

} // namespace

CWnd* CMainFrame::FindScannerWindow() {
    const char* name = corvane::twain::kSourceWindowClass;
    if (CWnd* titled = CWnd::FindWindow(nullptr, name))
        return titled;
    return CWnd::FindWindow(name, nullptr);
}

void CMainFrame::OnAcquire() {
    if (GetState() != 1) {
        if (AfxMessageBox(IDS_CLOSE_SCANNER, MB_OKCANCEL) == IDOK)
            CloseTwain();
        return;
    }
    PrepareToAcquire(nullptr);
    if (CWnd* source = FindScannerWindow())
        source->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMainFrame::OnUpdateScanner(CCmdUI* ui) {
    ui->SetCheck(FindScannerWindow() ? 1 : 0);
}

void CMainFrame::OnSelectSource() {
    if (!IsAvailable()) {
        // The manager cannot be loaded: choosing fails the way opening it would.
        OnError(0);
        return;
    }
    SetOwner(this);
    if (!OpenSourceManager(nullptr)) {
        OnError(0);
        return;
    }
    SelectSource(nullptr);
    CloseTwain();
}

void CMainFrame::CloseTwain() {
    CloseSourceManager(nullptr);
    UnloadSourceManager();
}

void CMainFrame::OnImage(HGLOBAL image) {
    GetEditorEnvironment()->OpenScannedImage(image);
}

void CMainFrame::OnError(int) {
    AfxMessageBox(kTwainErrorText, MB_ICONINFORMATION);
}
