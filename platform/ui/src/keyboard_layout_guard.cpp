// The keyboard-layout guard of the password dialogs.
#include "corvane/ui/keyboard_layout_guard.h"

#include "corvane/base/registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Opens `path` below `parent` level by level, each with full access, as the layout's owner would.
HKEY OpenLevels(HKEY parent, std::initializer_list<const char*> path) {
    HKEY key = parent;
    for (const char* level : path) {
        HKEY next = nullptr;
        const LONG opened = RegOpenKeyExA(key, level, 0, KEY_ALL_ACCESS, &next);
        if (key != parent)
            RegCloseKey(key);
        if (opened != ERROR_SUCCESS)
            return nullptr;
        key = next;
    }
    return key;
}

// The first layout the user preloads: HKCU "keyboard layout\preload\1" (its default value, of any type);
// without it the user's default language id.
std::string PreloadLayoutName() {
    if (HKEY key = OpenLevels(HKEY_CURRENT_USER, {"keyboard layout", "preload", "1"})) {
        char value[KL_NAMELENGTH] = {};
        DWORD size = sizeof value;
        const LONG read =
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (read == ERROR_SUCCESS)
            return std::string(value, strnlen(value, size));
    }
    char name[KL_NAMELENGTH];
    std::snprintf(name, sizeof name, "%08x", unsigned(GetUserDefaultLangID()));
    return name;
}

} // namespace

CKeyboardLayoutGuard::CKeyboardLayoutGuard() : previous_(GetKeyboardLayout(0)) {
    char active[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameA(active))
        active[0] = 0;
    const std::string preload = PreloadLayoutName();
    // The names are compared exactly: the same layout written in other letter case counts as another.
    if (preload == active)
        return;
    loaded_ = LoadKeyboardLayoutA(preload.c_str(), KLF_REPLACELANG);
    if (loaded_)
        ActivateKeyboardLayout(loaded_, 0);
}

CKeyboardLayoutGuard::~CKeyboardLayoutGuard() {
    Restore();
}

void CKeyboardLayoutGuard::Restore() {
    if (GetKeyboardLayout(0) != previous_)
        ActivateKeyboardLayout(previous_, 0);
}
