// Menus and accelerator tables kept in code, registered under their resource ids for frames and
// document templates to load; and popup menus built at run time.
#pragma once

#include "corvane/ui/geometry.h"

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

class CWnd;

// AppendMenu kinds.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// A popup menu: built item by item, then tracked through the modal runner.
class CMenu {
public:
    BOOL CreatePopupMenu();
    // A command (MF_STRING with its id and text) or a separator (MF_SEPARATOR).
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    // Shows the menu at (x, y) in screen coordinates. The chosen command is posted to `owner` as WM_COMMAND
    // and the result is nonzero; with TPM_RETURNCMD the command itself is returned and nothing is posted.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
    BOOL DestroyMenu();
    UINT GetMenuItemCount() const { return UINT(m_items.size()); }

private:
    bool m_created = false;
    std::vector<MenuItem> m_items;
};

namespace corvane::ui {

void RegisterMenu(UINT id, MenuTemplate menu);
const MenuTemplate* FindMenu(UINT id);
void RegisterAccelerators(UINT id, std::vector<ACCEL> table);
const std::vector<ACCEL>* FindAccelerators(UINT id);

} // namespace corvane::ui
