// The display mode: kept per user in the registry, chosen in the display options dialog, and forced to
// font only by an inkmark's owner.
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/control/vexel_ids.h"

#include <optional>

namespace vexel::testing {
namespace {

// Key and value names have to match the control's own exactly. With another spelling the helpers
// below would read and write a place the control never looks at.
constexpr const char* kKey = "Software\\Ostrel\\Corvane\\Inkmark display options";
constexpr const char* kValue = "Inkmark display options";
constexpr LONG kDisplayOptionsVerb = 5;
// The dialog's descriptions are compared character for character, spacing included, so these texts
// and the dialog's own can only change together.
constexpr const char* kBothText = "Normal signature display.";
constexpr const char* kPreviewText =
    "Display only a graphic preview, try this option in case of double image.";
constexpr const char* kForcedText = "Display font only.  Inkmark is hidden until verifying. Inkmark owner "
                                    "defenition - end user can not change this "
                                    "option.";

// Reads the mode without going through the control. The key is opened and not created, so asking
// leaves no trace, and a missing key or value gives nullopt, which differs from a stored 0.
std::optional<DWORD> storedMode() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // The size goes in as the room available, four bytes; a longer value makes the query fail and
    // so counts as no mode.
    DWORD mode = 0, size = sizeof mode, type = 0;
    const LONG read = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&mode), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::optional<DWORD>(mode) : std::nullopt;
}

// Creating also opens a key that exists, so this works on a fresh registry and over an earlier
// value. The function must return void for ASSERT_EQ to compile, and a failure there leaves only
// this helper, not the calling test.
void storeMode(DWORD mode) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
    RegCloseKey(key);
}

using Script = corvane::testing::ScriptedRunner::DialogScript;

// After OK the control redraws through the verify flow, which asks for the inkmark this control lacks.
void expectInkmarkAskedAndRefused(corvane::testing::ScriptedRunner& runner) {
    runner.ExpectFile([](corvane::ui::FileRequest&) { return false; });
}

// In the order of the radio buttons 209, 210 and 211. The tests below tie them to modes: 209 is
// checked for mode 3, choosing 210 stores 0, and 211 is checked when nothing is stored.
struct Radios {
    bool fontOnly, previewOnly, both;
};

// One flag serves all three buttons, because the dialog is either wholly open to choice or wholly
// locked by the inkmark's owner.
void expectRadios(corvane::testing::ScriptedDialog& dialog, Radios checked, bool enabled) {
    EXPECT_EQ(dialog.IsChecked(209), checked.fontOnly);
    EXPECT_EQ(dialog.IsChecked(210), checked.previewOnly);
    EXPECT_EQ(dialog.IsChecked(211), checked.both);
    for (int radio : {209, 210, 211})
        EXPECT_EQ(dialog.IsEnabled(radio), enabled) << radio;
}

TEST_F(ControlTest, WithoutAStoredModeBothAreShownAndCancelStoresNothing) {
    EmbeddedControl& control = InsertNamed();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) {
        EXPECT_EQ(dialog.Caption(), "Display Options");
        expectRadios(dialog, {false, false, true}, true);
        EXPECT_EQ(dialog.Text(212), kBothText);
        dialog.Click(210);
        EXPECT_EQ(dialog.Text(212), kPreviewText) << "a choice shows its description at once";
        dialog.Click(IDCANCEL);
    });
    EXPECT_EQ(control.DoVerb(kDisplayOptionsVerb), S_OK);
    // Neither the default shown nor the clicked 210 was written. No file request is scripted
    // either, since Cancel does not lead into the verify flow.
    EXPECT_EQ(storedMode(), std::nullopt);
}

TEST_F(ControlTest, OkStoresTheChosenMode) {
    EmbeddedControl& control = InsertNamed();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) {
        // Two choices in a row: the last one before OK counts, so 210 is stored as 0. That 0 is a
        // real value and not the nullopt of an untouched registry.
        dialog.Click(209);
        dialog.Click(210);
        dialog.Click(IDOK);
    });
    expectInkmarkAskedAndRefused(runner);
    EXPECT_EQ(control.DoVerb(kDisplayOptionsVerb), S_OK);
    EXPECT_EQ(storedMode(), 0u);
}

// A stored value outside the four is used as it is: the dialog then checks nothing and describes nothing.
TEST_F(ControlTest, AStoredModeOutsideTheFourIsKept) {
    // Stored before the control is made, so the control finds the 7 whenever it first reads the
    // mode.
    storeMode(7);
    EmbeddedControl& control = InsertNamed();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) {
        expectRadios(dialog, {false, false, false}, true);
        EXPECT_EQ(dialog.Text(212), "");
        dialog.Click(IDOK);
    });
    expectInkmarkAskedAndRefused(runner);
    EXPECT_EQ(control.DoVerb(kDisplayOptionsVerb), S_OK);
    EXPECT_EQ(storedMode(), 7u);
}

TEST_F(InProcessTest, TheOwnersChoiceForcesFontOnly) {
    storeMode(0);
    EmbeddedControl& control = InsertNamed();
    CVexelCtrl& inside = InProcessControls::Of(control);
    // Read first without the owner's option, to show that the stored 0 is in effect; the 3 below
    // can then only come from SetShowOption.
    EXPECT_EQ(inside.GetDisplayMode(), 0);
    inside.Holder().Inkmark().GetSigShow()->SetShowOption(1);
    EXPECT_EQ(inside.GetDisplayMode(), 3);
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(220, [](corvane::testing::ScriptedDialog& dialog) {
        expectRadios(dialog, {true, false, false}, false);
        EXPECT_EQ(dialog.Text(212), kForcedText);
        dialog.Click(IDOK);
    });
    expectInkmarkAskedAndRefused(runner);
    EXPECT_EQ(control.DoVerb(kDisplayOptionsVerb), S_OK);
    // OK was pressed on a locked dialog: the mode stays 3 through the inkmark, while the registry
    // keeps the user's 0 for other inkmarks.
    EXPECT_EQ(inside.GetDisplayMode(), 3);
    EXPECT_EQ(storedMode(), 0u) << "the owner's choice is never stored";
}

} // namespace
} // namespace vexel::testing
