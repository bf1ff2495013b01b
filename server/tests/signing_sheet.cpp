/*
 * Stands up what a signing test needs around the active spreadsheet and takes it down again. SetUp
 * registers the server's resources and the service modules, then builds the world and has it write
 * the signer's inkmark file. The fixture itself becomes the sound sink, so outcomes reach a test
 * as recorded names until TearDown restores the earlier sink.
 */
#include "signing_sheet.h"

#include "corvane/base/registry.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/testing/event_sounds.h"
#include "corvane/testing/login_script.h"
#include "corvane/testing/signing_world.h"
#include "corvane/testing/test_fonts.h"
#include "registration.h"
#include "server_resources.h"

#include <cstdlib>
#include <cstring>

namespace corvane::testing {

namespace {

constexpr const char* kPassword = "Secret 1";
constexpr const char* kFaceName = "Inkmark Dana";

} // namespace

// Defined here, where SigningWorld is a complete type: the header only declares it, and the
// unique_ptr member needs its destructor.
SigningSheetTest::SigningSheetTest() = default;
SigningSheetTest::~SigningSheetTest() = default;

void SigningSheetTest::SetUp() {
    ActiveSheetTest::SetUp();
    RegisterServerResources();
    for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
        corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
    InstallEngineUiDialogs();
    world_ = std::make_unique<SigningWorld>();
    inkmarkPath_ = (std::filesystem::path(std::getenv("TMPDIR")) / "signer.dmk").string();
    SignerSpec spec;
    const std::vector<uint8_t> font = MakeBlankGlyphFont(kFaceName);
    spec.font.assign(font.begin(), font.end());
    spec.faceName = kFaceName;
    world_->MakeInkmark(spec, inkmarkPath_);
    for (const auto& [event, value] :
         {std::pair{"AmbrelOnSign", "sign"}, std::pair{"AmbrelOnVerify", "verify"},
          std::pair{"AmbrelOnInvalid", "invalid"}})
        corvane::testing::AssignEventSound(event, value);
    previousSink_ = corvane::devices::SetSoundSink(this);
}

void SigningSheetTest::TearDown() {
    // Restored before the fixture goes, or a later sound would call Play on a destroyed object.
    corvane::devices::SetSoundSink(previousSink_);
    world_.reset();
    ActiveSheetTest::TearDown();
}

void SigningSheetTest::ShowWorkbook(const std::string& fixture) {
    // The cookie is zeroed as it is revoked, so the same registration is not revoked again.
    if (cookie_)
        RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    runWorkbook(fixture);
}

void SigningSheetTest::ExpectLogIn(ScriptedRunner& runner) {
    // Only sets the expectation, so it must come before the call that opens the dialog.
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId,
                        [](ScriptedDialog& dialog) { EXPECT_TRUE(LogInWithPassword(dialog, kPassword)); });
}

} // namespace corvane::testing
