// Tests that sign and verify a workbook run as this process's active spreadsheet, with a signer's inkmark
// made for the test (its font a square on the blank), its log-in typed by the test and the sounds each
// outcome plays recorded.
#pragma once

#include "active_sheet.h"
#include "corvane/devices/event_sound.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

class SigningWorld;

// What the holder tells the user when a sheet's cells are not the ones its inkmark signed.
inline constexpr const char* kNotVerifiedChanged =
    "Verification failed: this inkmark is not verified.\n\nThe document, or what its inkmark shows, was "
    "changed after it was signed, or its signatures are not this signer's.";
// What the holder tells the user when the sheet was signed while cells were read another way.
inline constexpr const char* kSignedInEarlierForm =
    "Verification failed: this inkmark is not verified.\n\nThe document was signed in an earlier form: sign "
    "again.";

class SigningSheetTest : public ActiveSheetTest, private corvane::devices::SoundSink {
protected:
    SigningSheetTest();
    ~SigningSheetTest() override;
    void SetUp() override;
    void TearDown() override;

    // The signer's inkmark file.
    const std::string& InkmarkPath() const { return inkmarkPath_; }
    // The spreadsheet now shows `fixture` (in place of the workbook run before).
    void ShowWorkbook(const std::string& fixture);
    // The signer's log-in, which `runner` expects next: the password typed and OK pressed.
    static void ExpectLogIn(ScriptedRunner& runner);
    // The sounds played since the last call: "sign", "verify", "invalid".
    std::vector<std::string> TakeSounds() { return std::exchange(sounds_, {}); }

private:
    void Play(const corvane::devices::EventSound& sound) override { sounds_.push_back(sound.name); }

    std::unique_ptr<SigningWorld> world_;
    std::string inkmarkPath_;
    std::vector<std::string> sounds_;
    corvane::devices::SoundSink* previousSink_ = nullptr;
};

} // namespace corvane::testing
