// Keyboard layouts as the dialogs that take passwords ask for them: the active layout and its name, the
// user's default language, loading and activating a layout. One replaceable backend answers every call.
// The Qt backend names the active layout after the input method's locale and never switches layouts: a
// Linux program cannot change the session's layout (Wayland forbids it, and under X11 it would switch it
// for every program), so LoadKeyboardLayoutA gives null.
#pragma once

#include "corvane/base/types.h"

#include <string>

struct HKL__;
using HKL = HKL__*;
using LANGID = WORD;

// Characters of a layout name with its NUL ("%08X" of the layout id).
inline constexpr int KL_NAMELENGTH = 9;

inline constexpr UINT KLF_ACTIVATE = 0x00000001;
inline constexpr UINT KLF_REPLACELANG = 0x00000010;

// The layout active for the thread (only the calling thread, 0, is known here).
HKL GetKeyboardLayout(DWORD threadId);
// The active layout's name into `name` (KL_NAMELENGTH characters).
BOOL GetKeyboardLayoutNameA(LPSTR name);
// The layout named `name` loaded, or null.
HKL LoadKeyboardLayoutA(LPCSTR name, UINT flags);
// Makes `layout` active; the layout active before, or null when it cannot be switched.
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
LANGID GetUserDefaultLangID();

namespace corvane::ui {

class KeyboardLayoutBackend {
public:
    virtual ~KeyboardLayoutBackend() = default;
    virtual HKL Active() = 0;
    virtual std::string ActiveName() = 0;
    virtual HKL Load(const std::string& name, UINT flags) = 0;
    virtual HKL Activate(HKL layout, UINT flags) = 0;
    virtual LANGID UserDefaultLangId() = 0;
};

KeyboardLayoutBackend& CurrentKeyboardLayoutBackend();
// Installs `backend` (nullptr: the Qt backend again); returns the one it replaces.
KeyboardLayoutBackend* SetKeyboardLayoutBackend(KeyboardLayoutBackend* backend);

// The language id of a locale name such as "fr_FR" or "de-CH" (a short table; 0x0409 when unknown).
LANGID LangIdOfLocale(const std::string& localeName);

} // namespace corvane::ui
