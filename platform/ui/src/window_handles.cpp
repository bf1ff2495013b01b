// Window handles: tokens handed out per widget from one table of the process, which every copy of this
// layer in the process shares.
#include "corvane/base/process_slots.h"
#include "corvane/ui/wnd.h"
#include "qt_bridge.h"

#include <QPointer>
#include <QWidget>
#include <mutex>
#include <unordered_map>

namespace {

constexpr const char* kHandleProperty = "corvane.hwnd";

struct HandleTable {
    std::mutex mutex;
    DWORD last = 0;
    std::unordered_map<DWORD, QPointer<QWidget>> widgets;
};

HandleTable& handles() {
    void*& slot = corvane::processSlot("ui.window-handles");
    static std::mutex creating;
    std::lock_guard lock(creating);
    if (!slot)
        slot = new HandleTable; // lives as long as the process, as handles may be asked for at its end
    return *static_cast<HandleTable*>(slot);
}

HWND toHandle(DWORD token) {
    return reinterpret_cast<HWND>(uintptr_t(token));
}

} // namespace

HWND CWnd::GetSafeHwnd() const {
    QWidget* widget = GetSafeWidget();
    if (!widget)
        return nullptr;
    if (const QVariant known = widget->property(kHandleProperty); known.isValid())
        return toHandle(known.toUInt());
    HandleTable& table = handles();
    std::lock_guard lock(table.mutex);
    // Tokens stay below 2^31, so a handle survives a trip through a signed 32-bit value; a token is
    // never given again while its widget lives.
    DWORD token = 0;
    do {
        table.last = table.last >= 0x7FFFFFF0u ? 1 : table.last + 4;
        token = table.last;
    } while (table.widgets.count(token) && table.widgets[token]);
    table.widgets[token] = widget;
    widget->setProperty(kHandleProperty, uint(token));
    QObject::connect(widget, &QObject::destroyed, [token] {
        HandleTable& gone = handles();
        std::lock_guard lock(gone.mutex);
        gone.widgets.erase(token);
    });
    return toHandle(token);
}

namespace corvane::ui {

void forgetWindowHandle(QWidget* widget) {
    const QVariant known = widget->property(kHandleProperty);
    if (!known.isValid())
        return;
    widget->setProperty(kHandleProperty, QVariant());
    HandleTable& table = handles();
    std::lock_guard lock(table.mutex);
    table.widgets.erase(DWORD(known.toUInt()));
}

} // namespace corvane::ui

CWnd* CWnd::FromHandle(HWND handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value == 0 || value > 0xFFFFFFFFu)
        return nullptr;
    QWidget* widget = nullptr;
    {
        HandleTable& table = handles();
        std::lock_guard lock(table.mutex);
        const auto found = table.widgets.find(DWORD(value));
        if (found == table.widgets.end())
            return nullptr;
        widget = found->second.data();
    }
    return FromWidget(widget);
}
