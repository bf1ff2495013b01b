// The holder's flows end to end, with a signer's inkmark made for the test and the log-in typed by the
// test: a file loaded by path signs the container's document once the container names it; the stored
// state verifies in a fresh control; every changed byte that changes the text reads invalid, bytes that only
// format do not; the sounds each outcome plays.
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/propertybag.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/devices/event_sound.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/rtf/rtf_scanner.h"
#include "corvane/testing/login_script.h"
#include "corvane/testing/signing_world.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexel::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

constexpr const char* kPassword = "Secret 1";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records the sounds played, by the value assigned to each event.
class SoundRecorder : public corvane::devices::SoundSink {
public:
    SoundRecorder() : previous_(corvane::devices::SetSoundSink(this)) {}
    ~SoundRecorder() override { corvane::devices::SetSoundSink(previous_); }
    void Play(const corvane::devices::EventSound& sound) override { played.push_back(sound.name); }
    std::vector<std::string> Take() { return std::exchange(played, {}); }
    std::vector<std::string> played;

private:
    corvane::devices::SoundSink* previous_;
};

void assignSound(const char* event, const char* value) {
    HKEY key = nullptr;
    const std::string path = std::string("AppEvents\\Schemes\\Apps\\Ambrel\\") + event + "\\.current";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(std::strlen(value) + 1));
    RegCloseKey(key);
}

class HolderFlowTest : public InProcessTest {
protected:
    void SetUp() override {
        InProcessTest::SetUp();
        InstallEngineUiDialogs();
        world_ = std::make_unique<corvane::testing::SigningWorld>();
        inkmarkPath_ = std::filesystem::path(std::getenv("TMPDIR")) / "signer.dmk";
        world_->MakeInkmark({}, inkmarkPath_);
        assignSound("AmbrelOnSign", "sign");
        assignSound("AmbrelOnVerify", "verify");
        assignSound("AmbrelOnInvalid", "invalid");
    }
    void TearDown() override {
        container_.reset();
        world_.reset();
        InProcessTest::TearDown();
    }

    // A control holding the signer's inkmark, opened by path as an object made from the file is.
    EmbeddedControl& LoadedByPath() {
        EmbeddedControl& control = Insert();
        const std::u16string path = corvane::utf8ToWide(inkmarkPath_.string());
        EXPECT_EQ(control.As<IPersistFile>()->Load(path.c_str(), 0), S_OK);
        return control;
    }
    static CSignature& HolderOf(EmbeddedControl& control) { return InProcessControls::Of(control).Holder(); }
    static void ExpectLogIn(ScriptedRunner& runner) {
        runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId, [](ScriptedDialog& dialog) {
            EXPECT_TRUE(corvane::testing::LogInWithPassword(dialog, kPassword));
        });
    }

    SoundRecorder sounds_;
    std::unique_ptr<corvane::testing::SigningWorld> world_;
    std::filesystem::path inkmarkPath_;
};

// The text the holder signs for `rtf`, none for malformed RTF.
std::optional<std::u16string> signedText(const std::string& rtf) {
    std::u16string text;
    int objects = 0;
    if (!corvane::ParseRtfDocumentParts(text, {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()},
                                        objects, {}, std::nullopt))
        return std::nullopt;
    return text;
}

TEST_F(HolderFlowTest, SignedOnceNamedVerifiedAfterLoadingAndEveryTextChangeReadsInvalid) {
    const std::string rtf = readFile(std::filesystem::path(CONTROL_FIXTURES) / "greek_cyrillic.rtf");
    ASSERT_EQ(corvane::wideToUtf8(*signedText(rtf)), "Café terms:\nПри αβ 7\t{x}");

    EmbeddedControl& signer = LoadedByPath();
    EXPECT_EQ(HolderOf(signer).GetState(), kStateUnsigned);
    Container().SetDocumentData("Rich Text Format", rtf);
    {
        ScriptedRunner runner;
        ExpectLogIn(runner);
        // Named by its container, the control registers its inkmark and signs the waiting document.
        ASSERT_EQ(signer.SetHostNames(u"App", u"Doc"), S_OK);
        EXPECT_TRUE(runner.Done());
    }
    EXPECT_EQ(HolderOf(signer).GetState(), kStateVerified);
    EXPECT_FALSE(HolderOf(signer).IsSignPending());
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"sign"});

    // Stored in the document and read back by a fresh control.
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(nullptr,
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                               storage.put()),
              S_OK);
    ASSERT_EQ(signer.As<IPersistStorage>()->Save(storage.get(), TRUE), S_OK);
    signer.Close();
    EmbeddedControl& reader = *Container().Create(CLSID_Vexel);
    ASSERT_EQ(reader.As<IPersistStorage>()->Load(storage.get()), S_OK);
    ASSERT_EQ(reader.SetHostNames(u"App", u"Doc"), S_OK);
    ASSERT_EQ(reader.Activate(), S_OK);
    reader.DoubleClick(POINT{10, 10});
    EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified);
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"verify"});

    // One byte changed at a time: a changed text is invalid, an unchanged one stays valid, malformed RTF has
    // no text at all.
    const std::u16string original = *signedText(rtf);
    int invalid = 0, valid = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        std::string changed = rtf;
        changed[i] = changed[i] == 'x' ? 'y' : (changed[i] == '\n' ? ' ' : 'x');
        const std::optional<std::u16string> text = signedText(changed);
        Container().SetDocumentData("Rich Text Format", changed);
        ScriptedRunner runner; // a text that does not verify is no error of the engine's: nothing is shown
        EXPECT_EQ(reader.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK);
        EXPECT_TRUE(runner.Done()) << i;
        if (!text) {
            EXPECT_EQ(HolderOf(reader).GetState(), kStateNothingKnown) << i;
            HolderOf(reader).SetState(kStateInvalid, FALSE);
        } else if (*text != original) {
            ++invalid;
            EXPECT_EQ(HolderOf(reader).GetState(), kStateInvalid) << "byte " << i << " '" << rtf[i] << "'";
            EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"invalid"}) << i;
        } else {
            ++valid;
            EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified) << "byte " << i << " '" << rtf[i] << "'";
            EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"verify"}) << i;
        }
    }
    EXPECT_GT(invalid, 30);
    EXPECT_GT(valid, 100);
    Container().SetDocumentData("Rich Text Format", rtf);
    EXPECT_EQ(reader.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK);
    EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified);
}

// In an HTML page the page itself is the text: signed and verified through the sign and verify verbs,
// its object elements (the control's own changing state among them) left out, its text covered.
TEST_F(HolderFlowTest, APageIsSignedAndVerifiedWithoutItsObjectElements) {
    const std::filesystem::path page = std::filesystem::path(std::getenv("TMPDIR")) / "agreement.html";
    const auto writePage = [&](const std::string& text, const std::string& state) {
        std::ofstream(page, std::ios::binary)
            << "<html><body><p>" << text << "</p>\n<OBJECT classid=\"clsid:64FE4F23\"><PARAM value=\""
            << state << "\"></OBJECT><object id=\"other\">" << state << "</object></body></html>\n";
    };
    writePage("We agree.", "1");
    container_ = std::make_unique<TestContainer>(corvane::testing::kPlainDocumentClass, page.string());
    EmbeddedControl& control = *Container().Create(CLSID_Vexel);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    control.As<IPersistPropertyBag>()->Load(bag.get(), nullptr);
    Variant notLoaded;
    const std::u16string path = corvane::utf8ToWide(inkmarkPath_.string());
    ASSERT_EQ(control.Call(dispidLoadFromFile, {Variant(path.c_str())}, &notLoaded), S_OK);
    EXPECT_FALSE(notLoaded->boolVal);

    ScriptedRunner runner;
    ExpectLogIn(runner);
    EXPECT_EQ(control.DoVerb(4), S_OK); // sign
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{}) << "pages play no sound";

    const struct {
        const char* text;
        const char* state;
        DWORD expected;
    } cases[] = {
        {"We agree.", "1", kStateVerified},
        {"We agree.", "2", kStateVerified}, // only the object elements changed
        {"We disagree.", "1", kStateInvalid},
        {"We agree.", "3", kStateVerified},
    };
    for (const auto& c : cases) {
        writePage(c.text, c.state);
        EXPECT_EQ(control.DoVerb(1), S_OK); // verify
        EXPECT_EQ(HolderOf(control).GetState(), c.expected) << c.text << " " << c.state;
    }
    std::filesystem::remove(page);
}

} // namespace
} // namespace vexel::testing
