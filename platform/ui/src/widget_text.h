// The text of a widget as a window's text: a button's caption, an edit's contents, a window's title.
#pragma once

#include <QString>

class QWidget;

namespace corvane::ui {

void setWidgetText(QWidget* widget, const QString& text);
QString widgetText(const QWidget* widget);

} // namespace corvane::ui
