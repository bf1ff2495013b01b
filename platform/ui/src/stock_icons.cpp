/*
 * Finds pictures by resource id and puts them on windows. PNG data is registered under an id
 * beforehand; FindIcon looks in the fixed table of system icons first, whose pictures come from
 * the Qt style, and then among the registered ones. SetIconById shows the result and stores the id
 * as a property of the widget, where GetIconId reads it back.
 */
#include "corvane/ui/stock_icons.h"

#include "corvane/ui/dialog_template.h"
#include "corvane/ui/wnd.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <map>

namespace {

struct SystemIcon {
    UINT id;
    QStyle::StandardPixmap pixmap;
};

constexpr SystemIcon kSystemIcons[] = {
    {IDI_HAND, QStyle::SP_MessageBoxCritical},
    {IDI_QUESTION, QStyle::SP_MessageBoxQuestion},
    {IDI_EXCLAMATION, QStyle::SP_MessageBoxWarning},
    {IDI_ASTERISK, QStyle::SP_MessageBoxInformation},
};

constexpr const char* kIconProperty = "corvane.icon";
constexpr int kIconSize = 32;

// Built on first use, so a registration made from another file's static initialiser already finds
// the map.
std::map<UINT, std::span<const BYTE>>& iconResources() {
    static std::map<UINT, std::span<const BYTE>> registered;
    return registered;
}

} // namespace

namespace corvane::ui {

// Keeps the span, not a copy of the bytes, so `pngFile` must outlive every lookup. A repeated id
// replaces the earlier entry.
void RegisterIconResource(UINT id, std::span<const BYTE> pngFile) {
    iconResources()[id] = pngFile;
}

QIcon FindIcon(UINT id) {
    EnsureApplication();
    for (const SystemIcon& system : kSystemIcons)
        if (system.id == id)
            return QApplication::style()->standardIcon(system.pixmap);
    const auto found = iconResources().find(id);
    if (found == iconResources().end())
        return QIcon();
    QPixmap picture;
    if (!picture.loadFromData(found->second.data(), uint(found->second.size()), "PNG"))
        return QIcon();
    return QIcon(picture);
}

} // namespace corvane::ui

void SetIconById(CWnd* window, UINT iconId) {
    QWidget* widget = window ? window->GetSafeWidget() : nullptr;
    if (!widget)
        return;
    const QIcon icon = corvane::ui::FindIcon(iconId);
    // Stored even when no icon was found: GetIconId answers with the id last set.
    widget->setProperty(kIconProperty, iconId);
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && widget->property("corvane.kind").toInt() == int(ControlKind::Icon))
        label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kIconSize, kIconSize));
    else
        widget->setWindowIcon(icon);
}

UINT GetIconId(const CWnd* window) {
    const QWidget* widget = window ? window->GetSafeWidget() : nullptr;
    return widget ? widget->property(kIconProperty).toUInt() : 0;
}
