// The keyboard-layout calls through the installed backend, and the Qt backend behind them by default.
#include "corvane/ui/keyboard_layout.h"

#include "qt_bridge.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <utility>

namespace corvane::ui {

namespace {

// A layout handle carries its language id, as the layouts of the platform do.
HKL LayoutOfLangId(LANGID id) {
    return reinterpret_cast<HKL>(uintptr_t(id));
}

class QtKeyboardLayouts : public KeyboardLayoutBackend {
public:
    HKL Active() override { return LayoutOfLangId(ActiveLangId()); }
    std::string ActiveName() override {
        // The language id is padded to eight hex digits, so 0x0409 gives "00000409".
        char name[KL_NAMELENGTH];
        std::snprintf(name, sizeof name, "%08X", unsigned(ActiveLangId()));
        return name;
    }
    // This backend neither loads nor switches layouts; the null result makes CKeyboardLayoutGuard
    // skip its activation after a load.
    HKL Load(const std::string&, UINT) override { return nullptr; }
    HKL Activate(HKL, UINT) override { return nullptr; }
    LANGID UserDefaultLangId() override { return LangIdOfLocale(QLocale::system().name().toStdString()); }

private:
    static LANGID ActiveLangId() {
        // The application object must exist before its input method is queried.
        EnsureApplication();
        return LangIdOfLocale(QGuiApplication::inputMethod()->locale().name().toStdString());
    }
};

QtKeyboardLayouts qtLayouts;
// Null means that qtLayouts answers the calls.
KeyboardLayoutBackend* installed = nullptr;

} // namespace

KeyboardLayoutBackend& CurrentKeyboardLayoutBackend() {
    return installed ? *installed : qtLayouts;
}

// Returns the backend installed before, or null if the default was in use, so passing the result
// back restores that state. Only the pointer is kept: the caller must keep the backend alive while
// it is installed.
KeyboardLayoutBackend* SetKeyboardLayoutBackend(KeyboardLayoutBackend* backend) {
    return std::exchange(installed, backend);
}

} // namespace corvane::ui

using corvane::ui::CurrentKeyboardLayoutBackend;

HKL GetKeyboardLayout(DWORD) {
    return CurrentKeyboardLayoutBackend().Active();
}

BOOL GetKeyboardLayoutNameA(LPSTR name) {
    if (!name)
        return FALSE;
    const std::string active = CurrentKeyboardLayoutBackend().ActiveName();
    // The terminator needs a place too, so a name of KL_NAMELENGTH characters is already too long.
    // The caller's buffer must hold KL_NAMELENGTH bytes and stays untouched on failure.
    if (active.size() >= size_t(KL_NAMELENGTH))
        return FALSE;
    std::memcpy(name, active.c_str(), active.size() + 1);
    return TRUE;
}

HKL LoadKeyboardLayoutA(LPCSTR name, UINT flags) {
    return name ? CurrentKeyboardLayoutBackend().Load(name, flags) : nullptr;
}

HKL ActivateKeyboardLayout(HKL layout, UINT flags) {
    return CurrentKeyboardLayoutBackend().Activate(layout, flags);
}

LANGID GetUserDefaultLangID() {
    return CurrentKeyboardLayoutBackend().UserDefaultLangId();
}
