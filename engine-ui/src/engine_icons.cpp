/*
 * Puts the engine's pictures on windows and page tabs, registering them before an icon id is used.
 */
#include "engine_icons.h"

#include "corvane/ui/property_sheet.h"
#include "corvane/ui/stock_icons.h"

#include <mutex>

void RegisterEngineIconPictures(); // made from the pictures folder by the build

namespace corvane::engine_ui {

void RegisterEngineIcons() {
    static std::once_flag registered;
    // A thread that arrives during the first registration waits here until it is finished.
    std::call_once(registered, RegisterEngineIconPictures);
}

void ShowEngineIcon(CWnd* window, UINT iconId) {
    RegisterEngineIcons();
    SetIconById(window, iconId);
}

void SetEngineTabIcon(CPropertyPage& page, UINT iconId) {
    RegisterEngineIcons();
    page.SetTabIcon(iconId);
}

} // namespace corvane::engine_ui
