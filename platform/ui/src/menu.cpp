#include "corvane/ui/menu.h"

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
