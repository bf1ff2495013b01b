#include "corvane/testing/dialog_looks.h"

#include "corvane/ui/dialog.h"
#include "corvane/ui/property_sheet.h"

#include <QLabel>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvane::testing {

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
