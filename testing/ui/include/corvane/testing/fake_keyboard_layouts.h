// Keyboard layouts of a test's own, installed while the object lives: numbered layouts, an active one with
// the name the test gives, a load that gives a new layout (or none), and a record of the calls.
#pragma once

#include "corvane/ui/keyboard_layout.h"

#include <string>
#include <vector>

namespace corvane::testing {

class FakeKeyboardLayouts : public corvane::ui::KeyboardLayoutBackend {
public:
    static HKL Layout(uintptr_t id) { return reinterpret_cast<HKL>(id); }
    static inline const HKL kFirst = Layout(0x1000);
    static inline const HKL kLoaded = Layout(0x2000);

    FakeKeyboardLayouts();
    ~FakeKeyboardLayouts() override;

    HKL Active() override { return active; }
    std::string ActiveName() override { return activeName; }
    HKL Load(const std::string& name, UINT flags) override;
    HKL Activate(HKL layout, UINT flags) override;
    LANGID UserDefaultLangId() override { return userLangId; }

    HKL active = kFirst;
    std::string activeName = "00000409";
    bool loadable = true;
    LANGID userLangId = 0x0409;
    std::vector<std::string> loads;
    UINT loadFlags = 0;
    std::vector<HKL> activations;

private:
    corvane::ui::KeyboardLayoutBackend* previous_;
};

// Writes HKCU "keyboard layout\preload\1" with `name` as its default value.
void SetPreloadLayout(const char* name);

} // namespace corvane::testing
