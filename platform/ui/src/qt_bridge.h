// The one crossing between the suite's ANSI texts, rectangles and keys and Qt's.
#pragma once

#include "corvane/ui/geometry.h"

#include <QRect>
#include <QString>
#include <string>
#include <string_view>

class QKeyEvent;
class QWidget;
class CWnd;
struct MSG;

namespace corvane::ui {

QString toQt(std::string_view ansi);
// Characters the ANSI code page lacks become '?', as a Windows control's ANSI text would show them.
std::string fromQt(const QString& text);

// There is one QApplication; windows and drawing make it when the program has not.
void EnsureApplication();

inline QRect toQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline RECT fromQRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The control id a widget carries (0 when none).
int widgetId(const QWidget* widget);
void setWidgetId(QWidget* widget, int id);
// The class name a window was made with (CWnd::Create's), else the name of the kind of widget it is.
QString windowClassName(const QWidget* widget);
void setWindowClassName(QWidget* widget, std::string_view className);
// A destroyed window's handle names no window from now on, although its widget is deleted only later.
void forgetWindowHandle(QWidget* widget);
// The window object attached to a widget (null for a plain widget or a control without one).
CWnd* attachedWindow(const QWidget* widget);
void setAttachedWindow(QWidget* widget, CWnd* window);
// The nearest window object attached to the widget or one of its ancestors.
CWnd* owningWindow(QWidget* widget);

// Offers a queued message to PreTranslateMessage of the window at `target` and its parents, then of the
// main window; TRUE when one of them took it.
BOOL preTranslateMessage(QWidget* target, MSG& msg);

// Virtual-key codes and the key data of key messages.
UINT virtualKeyOf(int qtKey);
int qtKeyOf(UINT virtualKey);
LPARAM keyData(UINT virtualKey, bool autoRepeat, bool release);
// The message a key event is: WM_SYSKEYDOWN or WM_SYSKEYUP while Alt is held, since such keys belong to
// the menus, else WM_KEYDOWN or WM_KEYUP.
UINT keyMessage(const QKeyEvent* key);

} // namespace corvane::ui
