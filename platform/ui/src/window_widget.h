// The widgets behind windows: they hand their events to the window object's handlers.
#pragma once

#include <QDialog>
#include <QWidget>

class CWnd;

namespace corvane::ui {

// Delivers mouse, key, focus, size, wheel, context-menu and close events to `window`; true when consumed.
bool deliverEvent(CWnd* window, QEvent* event);

// A plain window: OnPaint draws into the window's image, which the widget then shows.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane::ui
