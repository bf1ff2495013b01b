// Menus and accelerator tables kept in code, registered under their resource ids for frames and
// document templates to load.
#pragma once

#include "corvane/base/types.h"

#include <string>
#include <vector>

// One menu entry: a command ("&Open...\tCtrl+O", id), a separator (empty text, id 0) or a popup.
struct MenuItem {
    MenuItem(std::string itemText, UINT itemId = 0, std::vector<MenuItem> items = {})
        : text(std::move(itemText)), id(itemId), popup(std::move(items)) {}
    std::string text;
    UINT id = 0;
    std::vector<MenuItem> popup;
};

struct MenuTemplate {
    std::vector<MenuItem> items;
};

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key; // a virtual key (with FVIRTKEY) or a character
    WORD cmd;
};

namespace corvane::ui {

void RegisterMenu(UINT id, MenuTemplate menu);
const MenuTemplate* FindMenu(UINT id);
void RegisterAccelerators(UINT id, std::vector<ACCEL> table);
const std::vector<ACCEL>* FindAccelerators(UINT id);

} // namespace corvane::ui
