// The window a source shows while it is enabled: the device's name, Scan and Close. Each button, and the
// window's own close box, queues the source's answer for the application.
#pragma once

#include "corvane/devices/twain.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/wnd.h"

#include <functional>
#include <string>

namespace corvane::twain {

class SourceWindow : public CWnd {
public:
    using Notify = std::function<void(TW_UINT16 message)>;

    SourceWindow(std::string device, Notify notify);
    // Made and shown as a top-level window; FALSE when it cannot be made.
    BOOL Open();
    void OnPaint() override;
    void OnClose() override;

private:
    void OnScan();
    void OnCloseButton();

    std::string m_device;
    Notify m_notify;
    CButton m_scan;
    CButton m_close;
};

} // namespace corvane::twain
