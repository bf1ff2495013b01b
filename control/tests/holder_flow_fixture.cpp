/*
 * Drives a control through signing and verifying for the flow tests, with a signer's inkmark
 * written to a temporary file and every dialog answered by a script. A control loaded from that
 * file stays unsigned until the container names it; naming it starts the signing, which reads the
 * container's RTF and asks for the password. The document and the scripts therefore have to be in
 * place before the call that needs them. The holder's state is read directly, which works because
 * the controls are made from this program's own classes.
 */
#include "holder_flow_fixture.h"

#include "corvane/base/text.h"
#include "corvane/com/propertybag.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/rtf/rtf_scanner.h"
#include "corvane/testing/event_sounds.h"
#include "corvane/testing/login_script.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vexel::testing {

namespace {
// Has to be the password of the inkmark that SigningWorld makes from a default spec, or every
// scripted log-in fails.
constexpr const char* kPassword = "Secret 1";
} // namespace

std::string readFile(const std::filesystem::path& path) {
    // Opened as binary so that no line ending is translated: tests change single bytes by
    // position. A file that cannot be opened fails the test but still returns an empty string.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::u16string> signedText(const std::string& rtf) {
    std::u16string text;
    int objects = 0;
    // The parser gets a view of the bytes, not a copy, so the string must outlive the call. The
    // object count is required but not used here.
    if (!corvane::ParseRtfDocumentParts(text, {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()},
                                        objects, {}, std::nullopt))
        return std::nullopt;
    return text;
}

void HolderFlowTest::SetUp() {
    InProcessTest::SetUp();
    InstallEngineUiDialogs();
    world_ = std::make_unique<corvane::testing::SigningWorld>();
    // TMPDIR has to be set, since a path cannot be made from the null that getenv returns
    // otherwise.
    inkmarkPath_ = std::filesystem::path(std::getenv("TMPDIR")) / "signer.dmk";
    world_->MakeInkmark({}, inkmarkPath_);
    corvane::testing::AssignEventSound("AmbrelOnSign", "sign");
    corvane::testing::AssignEventSound("AmbrelOnVerify", "verify");
    corvane::testing::AssignEventSound("AmbrelOnInvalid", "invalid");
}

void HolderFlowTest::TearDown() {
    // The controls live in the container, so it goes first, while the signer's world and the
    // registered classes they were made from still exist.
    container_.reset();
    world_.reset();
    InProcessTest::TearDown();
}

EmbeddedControl& HolderFlowTest::LoadedByPath() {
    EmbeddedControl& control = Insert();
    const std::u16string path = corvane::utf8ToWide(inkmarkPath_.string());
    EXPECT_EQ(control.As<IPersistFile>()->Load(path.c_str(), 0), S_OK);
    return control;
}

EmbeddedControl& HolderFlowTest::SignedWhenNamed(const std::string& rtf) {
    EmbeddedControl& control = LoadedByPath();
    // Shows that loading alone signs nothing, so the verified state at the end comes from the
    // naming.
    EXPECT_EQ(HolderOf(control).GetState(), kStateUnsigned);
    Container().SetDocumentData("Rich Text Format", rtf);
    corvane::testing::ScriptedRunner runner;
    ExpectLogIn(runner);
    EXPECT_EQ(control.SetHostNames(u"App", u"Doc"), S_OK);
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
    return control;
}

EmbeddedControl& HolderFlowTest::InPage(const std::filesystem::path& path) {
    container_ = std::make_unique<TestContainer>(corvane::testing::kPlainDocumentClass, path.string());
    EmbeddedControl& control = *Container().Create(CLSID_Vexel);
    ComPtr<IPropertyBag> bag;
    EXPECT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    // An empty bag still initialises the control the way a page with no parameters does.
    control.As<IPersistPropertyBag>()->Load(bag.get(), nullptr);
    Variant notLoaded;
    const std::u16string inkmark = corvane::utf8ToWide(inkmarkPath_.string());
    EXPECT_EQ(control.Call(dispidLoadFromFile, {Variant(inkmark.c_str())}, &notLoaded), S_OK);
    // The result reads inverted: false means that the file was loaded.
    EXPECT_FALSE(notLoaded->boolVal);
    return control;
}

void HolderFlowTest::ExpectLogIn(corvane::testing::ScriptedRunner& runner) {
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](corvane::testing::ScriptedDialog& dialog) {
        EXPECT_TRUE(corvane::testing::LogInWithPassword(dialog, kPassword));
    });
}

void HolderFlowTest::ExpectVerified(EmbeddedControl& control, const std::string& rtf, DWORD expected,
                                    const std::string& what) {
    Container().SetDocumentData("Rich Text Format", rtf);
    corvane::testing::ScriptedRunner runner; // a text that does not verify is told as such
    // Only an invalid outcome brings a message; for any other state none is scripted.
    if (expected == kStateInvalid)
        runner.ExpectMessageBox(kNotVerifiedChanged);
    EXPECT_EQ(control.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK) << what;
    EXPECT_TRUE(runner.Done()) << what;
    EXPECT_EQ(HolderOf(control).GetState(), expected) << what;
}

} // namespace vexel::testing
