/*
 * Keeps menu templates and accelerator tables by id, and shows popup menus through the current
 * modal runner. A popup is created, filled, tracked and destroyed in that order; m_created gates
 * the steps, so a call out of turn returns FALSE.
 */
#include "corvane/ui/menu.h"

#include "corvane/ui/modal_runner.h"
#include "corvane/ui/wnd.h"

#include <map>

namespace corvane::ui {

namespace {
std::map<UINT, MenuTemplate>& menus() {
    static std::map<UINT, MenuTemplate> registered;
    return registered;
}
std::map<UINT, std::vector<ACCEL>>& accelerators() {
    static std::map<UINT, std::vector<ACCEL>> registered;
    return registered;
}
} // namespace

void RegisterMenu(UINT id, MenuTemplate menu) {
    // A second registration under the same id replaces the template in place, so a pointer from
    // FindMenu then sees the new one.
    menus()[id] = std::move(menu);
}

const MenuTemplate* FindMenu(UINT id) {
    const auto found = menus().find(id);
    return found == menus().end() ? nullptr : &found->second;
}

void RegisterAccelerators(UINT id, std::vector<ACCEL> table) {
    accelerators()[id] = std::move(table);
}

const std::vector<ACCEL>* FindAccelerators(UINT id) {
    const auto found = accelerators().find(id);
    return found == accelerators().end() ? nullptr : &found->second;
}

} // namespace corvane::ui

BOOL CMenu::CreatePopupMenu() {
    if (m_created)
        return FALSE;
    m_created = true;
    m_items.clear();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    if (!m_created)
        return FALSE;
    if (flags & MF_SEPARATOR)
        m_items.emplace_back(std::string());
    else
        m_items.emplace_back(text ? text : "", UINT(id));
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
    if (!m_created || !owner)
        return FALSE;
    const corvane::ui::MenuRequest request{m_items, POINT{x, y}, flags, owner};
    const UINT chosen = corvane::ui::CurrentModalRunner().TrackMenu(request);
    // With TPM_RETURNCMD the result is the chosen id, 0 when the menu was dismissed. Otherwise the
    // id is posted to the owner and the result is TRUE even without a choice.
    if (flags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen)
        owner->PostMessage(WM_COMMAND, chosen, 0);
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_created)
        return FALSE;
    m_created = false;
    m_items.clear();
    return TRUE;
}
