/*
 * Stands in for the system's keyboard layouts during a test. Constructing the object installs it
 * as the backend and destroying it puts the previous one back, so nested instances must end in
 * reverse order.
 */
#include "corvane/testing/fake_keyboard_layouts.h"

#include "corvane/base/registry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace corvane::testing {

FakeKeyboardLayouts::FakeKeyboardLayouts() : previous_(corvane::ui::SetKeyboardLayoutBackend(this)) {}

FakeKeyboardLayouts::~FakeKeyboardLayouts() {
    corvane::ui::SetKeyboardLayoutBackend(previous_);
}

HKL FakeKeyboardLayouts::Load(const std::string& name, UINT flags) {
    loads.push_back(name);
    loadFlags = flags;
    return loadable ? kLoaded : nullptr;
}

// Hands back the layout that was active until now; the new one need not have been loaded.
HKL FakeKeyboardLayouts::Activate(HKL layout, UINT) {
    activations.push_back(layout);
    return std::exchange(active, layout);
}

void SetPreloadLayout(const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "keyboard layout\\preload\\1", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    // The length counts the terminating null, as REG_SZ data must.
    EXPECT_EQ(
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(strlen(name) + 1)),
        LONG(ERROR_SUCCESS));
    RegCloseKey(key);
}

} // namespace corvane::testing
