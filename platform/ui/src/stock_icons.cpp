#include "corvane/ui/stock_icons.h"

#include "corvane/ui/dialog_template.h"
#include "corvane/ui/wnd.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <iterator>

namespace {

// The Qt picture of each stock icon, in the order of StockIcon.
constexpr QStyle::StandardPixmap kPixmaps[] = {
    QStyle::SP_TitleBarMenuButton,
    QStyle::SP_MessageBoxInformation,
    QStyle::SP_MessageBoxWarning,
    QStyle::SP_MessageBoxCritical,
    QStyle::SP_MessageBoxQuestion,
    QStyle::SP_DialogApplyButton,
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_VistaShield,
    QStyle::SP_ComputerIcon,
    QStyle::SP_DriveNetIcon,
    QStyle::SP_FileIcon,
};
static_assert(std::size(kPixmaps) == size_t(StockIcon::File) + 1);

constexpr const char* kIconProperty = "corvane.icon";

} // namespace

void SetIconById(CWnd* window, UINT iconId, StockIcon picture) {
    QWidget* widget = window ? window->GetSafeWidget() : nullptr;
    if (!widget)
        return;
    corvane::ui::EnsureApplication();
    const QIcon icon = QApplication::style()->standardIcon(kPixmaps[size_t(picture)]);
    widget->setProperty(kIconProperty, iconId);
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && widget->property("corvane.kind").toInt() == int(ControlKind::Icon))
        label->setPixmap(icon.pixmap(32, 32));
    else
        widget->setWindowIcon(icon);
}

UINT GetIconId(const CWnd* window) {
    const QWidget* widget = window ? window->GetSafeWidget() : nullptr;
    return widget ? widget->property(kIconProperty).toUInt() : 0;
}
