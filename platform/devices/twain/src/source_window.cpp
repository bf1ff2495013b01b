/*
 * Shows a small window with the device's name and turns button presses into protocol messages for
 * the callback given at construction. Scanning and closing happen elsewhere, in answer to those
 * messages.
 */
#include "source_window.h"

#include "corvane/devices/twain_source_manager.h"
#include "corvane/ui/dc.h"

namespace corvane::twain {

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 84;
constexpr COLORREF kFace = RGB(240, 240, 240);

} // namespace

SourceWindow::SourceWindow(std::string device, Notify notify)
    : m_device(std::move(device)), m_notify(std::move(notify)) {
    MapCommand(kScanButtonId, &SourceWindow::OnScan);
    MapCommand(kCloseButtonId, &SourceWindow::OnCloseButton);
}

BOOL SourceWindow::Open() {
    const std::string title = "Scanner - " + m_device;
    if (!Create(kSourceWindowClass, title.c_str(), 0, RECT{0, 0, kWidth, kHeight}, nullptr, 0))
        return FALSE;
    if (!m_scan.Create("&Scan", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{60, 44, 140, 70}, this,
                       kScanButtonId) ||
        !m_close.Create("&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{150, 44, 230, 70}, this,
                        kCloseButtonId)) {
        // A window lacking either button is destroyed again before failure is reported.
        DestroyWindow();
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void SourceWindow::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kFace);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(12, 14, m_device);
}

// Only asks, as the Close button does; the window stays until the application disables the source.
void SourceWindow::OnClose() {
    OnCloseButton();
}

void SourceWindow::OnScan() {
    m_notify(MSG_XFERREADY);
}

void SourceWindow::OnCloseButton() {
    m_notify(MSG_CLOSEDSREQ);
}

} // namespace corvane::twain
