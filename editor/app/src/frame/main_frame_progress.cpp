// The main frame as the builders see it: the progress windows it forwards to, and its message boxes.
#include "corvane/ui/message_box.h"
#include "frame/main_frame.h"
#include "frame/progress_windows.h"

// A window that is already open is left alone, so a nested opening does not throw away the
// progress of the stage that is running.
void CMainFrame::OpenVectorizeProgress() {
    if (m_vectorizeProgress->GetSafeWidget())
        return;
    // The dialog object outlives its window and still holds the counts of the last opening, so
    // they are cleared before a new window appears. This also sets the total to 0, so
    // SetProgressTotal has to come after the opening.
    m_vectorizeProgress->Reset();
    m_vectorizeProgress->Create(nullptr);
}

// Only the window goes; the object stays and can be opened again. Without a window the call does
// nothing.
void CMainFrame::CloseVectorizeProgress() {
    if (!m_vectorizeProgress->GetSafeWidget())
        return;
    m_vectorizeProgress->ShowWindow(SW_HIDE);
    m_vectorizeProgress->DestroyWindow();
}

namespace {

// The stages draw only into an open window.
template <class Stage> void Forward(CVectorizeProgressDlg& window, Stage stage) {
    // Without a window the stage call is dropped whole, so the stage counters do not advance
    // either.
    if (window.GetSafeWidget())
        stage(window);
}

} // namespace

// Unlike the stages, the total is stored even while no window is open.
void CMainFrame::SetProgressTotal(int count) {
    m_vectorizeProgress->SetTotal(count);
}
void CMainFrame::ProgressPreparing(int percent) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.Preparing(percent); });
}
void CMainFrame::ProgressSettingContour(int index) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.SettingContour(index); });
}
void CMainFrame::ProgressStageAContour(int index) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageAContour(index); });
}
void CMainFrame::ProgressStageA(int percent) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageA(percent); });
}
void CMainFrame::ProgressStageB() {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageB(); });
}
void CMainFrame::ProgressStageC() {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageC(); });
}
// A nonzero `which` selects stage E, zero selects stage D.
void CMainFrame::ProgressStageDE(int percent, int which) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageDE(percent, which); });
}
// The argument is not used: the window counts the calls itself and measures them against twice the
// total.
void CMainFrame::ProgressStageF(int) {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageF(); });
}
void CMainFrame::ProgressStageG() {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageG(); });
}
void CMainFrame::ProgressStageH() {
    Forward(*m_vectorizeProgress, [&](CVectorizeProgressDlg& w) { w.StageH(); });
}

// No reset is needed here, because the window sets its step counter to 0 each time it is created.
void CMainFrame::OpenFontProgress() {
    if (!m_fontProgress->GetSafeWidget())
        m_fontProgress->Create(nullptr);
}

void CMainFrame::StepFontProgress() {
    if (m_fontProgress->GetSafeWidget())
        m_fontProgress->Step();
}

void CMainFrame::CloseFontProgress() {
    if (!m_fontProgress->GetSafeWidget())
        return;
    m_fontProgress->ShowWindow(SW_HIDE);
    m_fontProgress->DestroyWindow();
}

void CMainFrame::ShowFontMessage(const char* text) {
    corvane::ui::ShowMessageBox(nullptr, text, "", MB_OK | MB_ICONINFORMATION, 0);
}

// Any id other than 0 only selects the application's own box. The number is not passed on, so
// `text` must already hold the whole message.
void CMainFrame::ShowMessage(UINT id, LPCSTR text) {
    // The model's own boxes (id 0) have no owner, no caption and the information icon.
    if (id == 0)
        corvane::ui::ShowMessageBox(nullptr, text, "", MB_OK | MB_ICONINFORMATION, 0);
    else
        AfxMessageBox(text, MB_OK);
}
