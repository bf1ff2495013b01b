/*
 * Converts texts and keys between the suite's Windows forms and Qt's, and hangs the suite's own
 * data on Qt widgets. The id, class name and window object of a widget are dynamic properties, so
 * they need no table beside it and go when the widget goes. Key codes run through one table, read
 * in both directions and again for the scan codes.
 */
#include "qt_bridge.h"

#include "corvane/base/text.h"
#include "corvane/ui/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace corvane::ui {

namespace {
constexpr const char* kIdProperty = "corvane.id";
constexpr const char* kWindowProperty = "corvane.wnd";
constexpr const char* kClassProperty = "corvane.class";

struct KeyPair {
    int qt;
    UINT vk;
    UINT scan;
};
// The order matters where a virtual key appears twice: qtKeyOf takes the first match, so VK_RETURN
// gives Key_Return and VK_TAB gives Key_Tab. keyData takes the last, which works because such
// pairs share a scan code.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK, 0x0E}, {Qt::Key_Tab, VK_TAB, 0x0F},
    {Qt::Key_Return, VK_RETURN, 0x1C},  {Qt::Key_Enter, VK_RETURN, 0x1C},
    {Qt::Key_Shift, VK_SHIFT, 0x2A},    {Qt::Key_Control, VK_CONTROL, 0x1D},
    {Qt::Key_Alt, VK_MENU, 0x38},       {Qt::Key_Escape, VK_ESCAPE, 0x01},
    {Qt::Key_Space, VK_SPACE, 0x39},    {Qt::Key_PageUp, VK_PRIOR, 0x49},
    {Qt::Key_PageDown, VK_NEXT, 0x51},  {Qt::Key_End, VK_END, 0x4F},
    {Qt::Key_Home, VK_HOME, 0x47},      {Qt::Key_Left, VK_LEFT, 0x4B},
    {Qt::Key_Up, VK_UP, 0x48},          {Qt::Key_Right, VK_RIGHT, 0x4D},
    {Qt::Key_Down, VK_DOWN, 0x50},      {Qt::Key_Insert, VK_INSERT, 0x52},
    {Qt::Key_Delete, VK_DELETE, 0x53},  {Qt::Key_Plus, VK_ADD, 0x4E},
    {Qt::Key_Minus, VK_SUBTRACT, 0x4A}, {Qt::Key_Backtab, VK_TAB, 0x0F},
};
} // namespace

QString toQt(std::string_view ansi) {
    // Names the system handed over show as themselves (see systemNameToAnsi).
    return QString::fromStdString(ansiToSystemName(ansi));
}

std::string fromQt(const QString& text) {
    return wideToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

void installMessageFilter(); // message_filter.cpp

void EnsureApplication() {
    if (!QApplication::instance()) {
        // QApplication keeps a reference to argc and uses argv as long as it lives, so both must
        // be static.
        static int argc = 1;
        static char name[] = "corvane";
        static char* argv[] = {name, nullptr};
        // Kept for the life of the process: widgets made later and static objects may outlive any owner.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    // Also reached when the program made its own QApplication; repeated calls find the filter
    // installed.
    installMessageFilter();
}

int widgetId(const QWidget* widget) {
    return widget ? widget->property(kIdProperty).toInt() : 0;
}
void setWidgetId(QWidget* widget, int id) {
    widget->setProperty(kIdProperty, id);
}

QString windowClassName(const QWidget* widget) {
    const QVariant given = widget->property(kClassProperty);
    return given.isValid() ? given.toString() : QString::fromLatin1(widget->metaObject()->className());
}
void setWindowClassName(QWidget* widget, std::string_view className) {
    widget->setProperty(kClassProperty, toQt(className));
}

CWnd* attachedWindow(const QWidget* widget) {
    // An unset property converts to 0, which becomes the null that means no window is attached.
    return widget ? reinterpret_cast<CWnd*>(widget->property(kWindowProperty).value<quintptr>()) : nullptr;
}
void setAttachedWindow(QWidget* widget, CWnd* window) {
    widget->setProperty(kWindowProperty, QVariant::fromValue(quintptr(window)));
}

CWnd* owningWindow(QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (CWnd* window = attachedWindow(widget))
            return window;
    return nullptr;
}

UINT virtualKeyOf(int qtKey) {
    // Qt's codes for letters and digits are their ASCII values, as the virtual-key codes are, so
    // they pass unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return UINT(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + UINT(qtKey - Qt::Key_F1);
    for (const auto& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int qtKeyOf(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return int(vk);
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + int(vk - VK_F1);
    for (const auto& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return 0;
}

LPARAM keyData(UINT vk, bool autoRepeat, bool release) {
    UINT scan = 0;
    // The scan codes of F1 to F10 are consecutive: F5 gives 0x3B + 4 = 0x3F. A key found neither
    // here nor in the table keeps 0.
    if (vk >= VK_F1 && vk < VK_F1 + 10)
        scan = 0x3B + (vk - VK_F1);
    for (const auto& k : kKeys)
        if (k.vk == vk)
            scan = k.scan;
    // The low word is a repeat count of 1 and the scan code starts at bit 16. Bit 30 says the key
    // was already down, bit 31 that it is going up. Releasing Escape gives 0xC0010001.
    uint32_t data = 1u | (scan << 16);
    if (autoRepeat || release)
        data |= 1u << 30;
    if (release)
        data |= 1u << 31;
    // Going through int32_t carries bit 31 into the sign of a 64-bit LPARAM, so a release is
    // negative there too.
    return LPARAM(int32_t(data));
}

UINT keyMessage(const QKeyEvent* key) {
    const bool release = key->type() == QEvent::KeyRelease;
    if (key->modifiers() & Qt::AltModifier)
        return release ? WM_SYSKEYUP : WM_SYSKEYDOWN;
    return release ? WM_KEYUP : WM_KEYDOWN;
}

} // namespace corvane::ui
