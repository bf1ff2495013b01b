/*
 * Reads and writes the text that stands for a widget, choosing the Qt property by the widget's
 * type: contents, caption, group title or, for any other type, the window title. Both functions
 * test the types in the same order, so what one sets the other reads. Line ends are CR LF towards
 * callers and LF inside Qt.
 */
#include "widget_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace corvane::ui {

void setWidgetText(QWidget* widget, const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(plain);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget))
        multi->setPlainText(plain);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(plain);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(plain);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(plain);
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A list without an edit field keeps its selection; the text is dropped.
        if (combo->isEditable())
            combo->setEditText(plain);
    } else
        widget->setWindowTitle(plain);
}

QString widgetText(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    // Qt gives lines parted by LF alone, so "a", LF, "b" comes back as four characters.
    if (auto* multi = qobject_cast<const QPlainTextEdit*>(widget))
        return multi->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return widget->windowTitle();
}

} // namespace corvane::ui
