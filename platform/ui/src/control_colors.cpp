/*
 * Sets and reads a control's text and background colours through its Qt palette, converting
 * between COLORREF and QColor. A null control, or one without a widget, is skipped on writing and
 * reads as 0, the same value as black.
 */
#include "corvane/ui/control_colors.h"

#include "corvane/ui/wnd.h"

#include <QPalette>
#include <QWidget>

namespace {

QColor toQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF fromQColor(const QColor& color) {
    return RGB(BYTE(color.red()), BYTE(color.green()), BYTE(color.blue()));
}

// An edit draws on its base colour, a static or button on the window colour; both are set so that any
// control takes the colour.
void setRoles(CWnd* control, std::initializer_list<QPalette::ColorRole> roles, COLORREF color) {
    QWidget* widget = control ? control->GetSafeWidget() : nullptr;
    if (!widget)
        return;
    // The palette is a copy that is changed and set back, so roles not listed keep their colours.
    // Without a colour group, setColor covers the active, inactive and disabled states alike.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, toQColor(color));
    widget->setPalette(palette);
}

} // namespace

void SetControlTextColor(CWnd* control, COLORREF color) {
    setRoles(control, {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}, color);
}

void SetControlBackground(CWnd* control, COLORREF color) {
    setRoles(control, {QPalette::Base, QPalette::Window, QPalette::Button}, color);
    // A plain child widget does not paint its window colour unless it is told to fill its
    // background.
    if (QWidget* widget = control ? control->GetSafeWidget() : nullptr)
        widget->setAutoFillBackground(true);
}

COLORREF GetControlTextColor(const CWnd* control) {
    const QWidget* widget = control ? control->GetSafeWidget() : nullptr;
    // One role is enough to read, since SetControlTextColor gives all its roles the same colour.
    return widget ? fromQColor(widget->palette().color(QPalette::Text)) : 0;
}

COLORREF GetControlBackground(const CWnd* control) {
    const QWidget* widget = control ? control->GetSafeWidget() : nullptr;
    return widget ? fromQColor(widget->palette().color(QPalette::Base)) : 0;
}
