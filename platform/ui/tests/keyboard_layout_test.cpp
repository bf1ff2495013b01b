// The keyboard-layout guard's decisions against layouts of the test's own, and the Qt backend.
#include "corvane/base/registry.h"
#include "corvane/testing/fake_keyboard_layouts.h"
#include "corvane/ui/keyboard_layout_guard.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using corvane::testing::FakeKeyboardLayouts;
using corvane::testing::SetPreloadLayout;

namespace {

// Checks when the guard loads and activates a keyboard layout and when it puts the earlier one
// back. The table rows and the restore test run against FakeKeyboardLayouts, which records loads
// and activations, while SetPreloadLayout supplies the name the guard wants. The guard acts on
// construction, so the preload name and the fake must be set up before it, and its destructor must
// have run before the restored layout is checked. The last two tests use no fake: they look at
// what the Qt backend reports and how locale names become language ids.
struct GuardCase {
    const char* what;
    const char* activeName;
    std::optional<const char*> preload; // none: no preload key
    LANGID userLangId;
    bool loadable;
    std::optional<std::string> loaded; // the name loaded, when one is
};

TEST(KeyboardLayoutGuard, LoadsAndActivatesOnlyAnotherPreloadNameAndRestoresWhenDestroyed) {
    const GuardCase cases[] = {
        {"same name", "0000040C", "0000040C", 0x0409, true, std::nullopt},
        {"case differs", "0000040C", "0000040c", 0x0409, true, "0000040c"},
        {"other layout", "00000409", "00000407", 0x0409, true, "00000407"},
        {"no preload key, same language", "00000409", std::nullopt, 0x0409, true, std::nullopt},
        // The fallback is written in lower case, so a language id with letters always loads.
        {"no preload key, letters", "0000040C", std::nullopt, 0x040C, true, "0000040c"},
        {"nothing loads", "00000409", "00000407", 0x0409, false, "00000407"},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry value would carry over from the row before, so the key goes first;
        // otherwise the rows without a preload key would still find one.
        RegDeleteTreeA(HKEY_CURRENT_USER, "keyboard layout");
        if (c.preload)
            SetPreloadLayout(*c.preload);
        FakeKeyboardLayouts layouts;
        layouts.activeName = c.activeName;
        layouts.userLangId = c.userLangId;
        layouts.loadable = c.loadable;
        {
            CKeyboardLayoutGuard guard;
            if (!c.loaded) {
                EXPECT_TRUE(layouts.loads.empty());
                EXPECT_TRUE(layouts.activations.empty());
                // This leaves the inner block too, so the checks after it are reached just by rows
                // whose layout was activated.
                continue;
            }
            ASSERT_EQ(layouts.loads, std::vector<std::string>{*c.loaded});
            EXPECT_EQ(layouts.loadFlags, KLF_REPLACELANG);
            if (!c.loadable) {
                EXPECT_TRUE(layouts.activations.empty());
                continue;
            }
            EXPECT_EQ(layouts.activations, std::vector<HKL>{FakeKeyboardLayouts::kLoaded});
        }
        // The destructor puts the layout that was active back.
        EXPECT_EQ(layouts.activations,
                  (std::vector<HKL>{FakeKeyboardLayouts::kLoaded, FakeKeyboardLayouts::kFirst}));
        EXPECT_EQ(layouts.active, FakeKeyboardLayouts::kFirst);
    }
}

TEST(KeyboardLayoutGuard, RestoreActivatesOnlyWhenAnotherLayoutBecameActive) {
    SetPreloadLayout("00000409");
    FakeKeyboardLayouts layouts;
    CKeyboardLayoutGuard guard;
    guard.Restore();
    EXPECT_TRUE(layouts.activations.empty());
    // A handle other than kFirst, so the second Restore finds a change where the first found none.
    layouts.active = FakeKeyboardLayouts::Layout(0x3000); // the user switched meanwhile
    guard.Restore();
    EXPECT_EQ(layouts.activations, std::vector<HKL>{FakeKeyboardLayouts::kFirst});
}

TEST(KeyboardLayoutGuard, QtBackendNamesTheInputLocaleAndNeverSwitches) {
    char name[KL_NAMELENGTH] = {};
    ASSERT_TRUE(GetKeyboardLayoutNameA(name));
    ASSERT_EQ(strlen(name), 8u);
    EXPECT_EQ(std::string(name).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The name is the handle in hexadecimal: "0000040C" would go with 0x040C.
    EXPECT_EQ(std::stoul(name, nullptr, 16), reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));

    SetPreloadLayout("00000419");
    const HKL before = GetKeyboardLayout(0);
    {
        CKeyboardLayoutGuard guard;
        EXPECT_EQ(GetKeyboardLayout(0), before);
    }
    EXPECT_EQ(GetKeyboardLayout(0), before);
    EXPECT_EQ(LoadKeyboardLayoutA("00000419", KLF_REPLACELANG), nullptr);
    EXPECT_NE(GetUserDefaultLangID(), 0);
}

TEST(KeyboardLayoutGuard, LanguageIdsOfLocales) {
    // An id holds the language in its low ten bits and the sublanguage above them: de-CH is
    // 0x0807, language 7 with sublanguage 2. de_LU falls to plain German 0x0407, an unknown locale
    // to 0x0409, and a suffix such as .UTF-8 or @euro does not count.
    const std::pair<const char*, LANGID> cases[] = {
        {"en_US", 0x0409}, {"fr_FR", 0x040C}, {"de-CH", 0x0807},      {"de_LU", 0x0407},
        {"pt_BR", 0x0416}, {"C", 0x0409},     {"xx_YY", 0x0409},      {"ru_RU.UTF-8", 0x0419},
        {"", 0x0409},      {"sv_FI", 0x041D}, {"fr_CA@euro", 0x0C0C},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(corvane::ui::LangIdOfLocale(locale), id) << locale;
}

} // namespace
