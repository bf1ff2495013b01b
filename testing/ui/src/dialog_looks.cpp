#include "corvane/testing/dialog_looks.h"

#include "corvane/ui/dialog.h"
#include "corvane/ui/property_sheet.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvane::testing {

namespace {

// The controls a template placed in `parent`, as shown.
QList<QWidget*> shownControls(QWidget* parent) {
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->property("corvane.kind").isValid())
            controls.append(child);
    return controls;
}

std::string describe(const QWidget* control) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    const auto* label = qobject_cast<const QLabel*>(control);
    const QString text = button ? button->text() : label ? label->text() : QString();
    return std::to_string(control->property("corvane.id").toInt()) + " \"" + text.toStdString() + "\"";
}

// The text's room: a label wraps at its width, a button's text sits beside its box or inside its frame.
void expectTextFits(const QWidget* control, const std::string& shown) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        EXPECT_FALSE(label->text().contains('&') && !label->buddy() && !label->text().contains("&&"))
            << shown << ": label " << describe(control) << " shows its '&'";
        const int flags =
            (label->wordWrap() ? Qt::TextWordWrap : 0) | (label->buddy() ? Qt::TextShowMnemonic : 0);
        const QRect room = label->contentsRect();
        const QRect needed =
            label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
        EXPECT_TRUE(needed.width() <= room.width() && needed.height() <= room.height())
            << shown << ": label " << describe(control) << " needs " << needed.width() << " x "
            << needed.height() << " in " << room.width() << " x " << room.height();
        return;
    }
    // A push button's text needs its width and a pixel of frame each side (the style's minimum width is
    // no part of it); a check box's or radio button's needs its box beside it.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        if (button->text().isEmpty())
            return;
        const int text =
            button->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, button->text()).width();
        const int needed = qobject_cast<const QPushButton*>(control) ? text + 2 : button->sizeHint().width();
        EXPECT_LE(needed, button->width()) << shown << ": button " << describe(control) << " needs " << needed
                                           << " pixels in " << button->width();
    }
}

} // namespace

void ExpectLaidOut(CDialog& dialog, const std::string& shown) {
    QWidget* window = dialog.GetSafeWidget();
    if (!window)
        return;
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents.prepend(window);
    for (QWidget* parent : parents) {
        const QList<QWidget*> controls = shownControls(parent);
        for (qsizetype first = 0; first < controls.size(); ++first) {
            expectTextFits(controls[first], shown);
            for (qsizetype second = first + 1; second < controls.size(); ++second) {
                // A group box frames the controls it holds.
                if (qobject_cast<QGroupBox*>(controls[first]) || qobject_cast<QGroupBox*>(controls[second]))
                    continue;
                EXPECT_FALSE(controls[first]->geometry().intersects(controls[second]->geometry()))
                    << shown << ": " << describe(controls[first]) << " overlaps "
                    << describe(controls[second]);
            }
        }
    }
}

void ExpectIconsDrawn(CDialog& dialog, const std::string& shown) {
    QWidget* window = dialog.GetSafeWidget();
    if (!window)
        return;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    // The picture is looked for on the widget, not in the registered pictures: a module the test loads
    // keeps pictures of its own.
    for (const QWidget* widget : widgets) {
        const UINT id = widget->property("corvane.icon").toUInt();
        if (id == 0)
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const bool iconStatic = label && widget->property("corvane.kind").toInt() == int(ControlKind::Icon);
        const bool drawn = iconStatic ? !label->pixmap().isNull() : !widget->windowIcon().isNull();
        EXPECT_TRUE(drawn) << shown << " shows icon " << id << " without a picture";
    }
    auto* sheet = dynamic_cast<CPropertySheet*>(&dialog);
    const auto* tabs = window->findChild<QTabBar*>();
    if (!sheet || !tabs)
        return;
    for (int index = 0; index < sheet->GetPageCount() && index < tabs->count(); ++index) {
        const UINT id = sheet->GetPage(index)->GetTabIcon();
        EXPECT_TRUE(id == 0 || !tabs->tabIcon(index).isNull())
            << shown << " shows tab " << index << "'s icon " << id << " without a picture";
    }
}

} // namespace corvane::testing
