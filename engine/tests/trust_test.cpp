// An issuer that this user has not registered as a trusted editor: signing and logging in ask the user in
// the certificate-state dialog, and only "To trust always" registers it; quiet verification asks nothing
// and does not count the text as verified.
#include "corvane/testing/scripted_runner.h"
#include "dialog_stand_ins.h"
#include "signing_fixture.h"

using namespace corvane::engine::testing;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

namespace {

constexpr int kStateMessage = 1040;
constexpr int kTrustAlways = 10038;
constexpr int kTrustOnce = 10039;
constexpr const char* kUnknown = "The certificate is unknown. Do you trust to this certificate ?";

class Trust : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        corvane::testing::SignerSpec spec;
        spec.registerIssuer = false;
        ink = std::make_unique<CCryptData>();
        MakeAndOpen(*ink, spec);
        ASSERT_FALSE(IssuerRegistered());
    }

    // The state dialog that asks about the unknown editor, answered by pressing `button`.
    static void Answer(ScriptedRunner& runner, int button) {
        runner.ExpectDialog(13700, [button](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Text(kStateMessage), kUnknown);
            EXPECT_TRUE(dialog.IsEnabled(kTrustAlways));
            dialog.Click(button);
        });
    }

    void TearDown() override {
        ink.reset();
        SigningTest::TearDown();
    }

    StandInDialogs dialogs;
    std::unique_ptr<CCryptData> ink;
    const std::u16string text = TextOfLength(33000);
};

} // namespace

TEST_F(Trust, SigningAsksTheUser) {
    const struct {
        const char* what;
        int button;
        bool signs;
        bool registers;
    } cases[] = {
        {"No trust", IDCANCEL, false, false},
        {"To trust only this time", kTrustOnce, true, false},
        {"To trust always", kTrustAlways, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRunner runner;
        Answer(runner, c.button);
        EXPECT_EQ(Sign(*ink, text), c.signs);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(ink->GetPieceSignatures()->GetCount(), c.signs ? 2u : 0u);
        EXPECT_EQ(ink->TakeSignedFlag(), c.signs);
        EXPECT_EQ(ink->IsChainValid(), c.signs);
        EXPECT_EQ(IssuerRegistered(), c.registers);
    }
    // Registered now: signing asks nothing more.
    ScriptedRunner quiet;
    EXPECT_TRUE(Sign(*ink, text));
}

TEST_F(Trust, QuietVerificationAsksNothingAndDoesNotVerify) {
    {
        ScriptedRunner runner;
        Answer(runner, kTrustOnce);
        ASSERT_TRUE(Sign(*ink, text));
    }
    CCryptData reader;
    Carry(*ink, reader);
    const size_t events = EventCount(reader);
    {
        ScriptedRunner runner; // nothing is shown
        EXPECT_FALSE(reader.VerifyInkmark(text, TRUE, nullptr));
        EXPECT_TRUE(runner.Done());
    }
    EXPECT_FALSE(reader.IsChainValid());
    EXPECT_FALSE(reader.IsVerified());
    EXPECT_TRUE(reader.IsVerificationDone());
    EXPECT_EQ(EventCount(reader), events);
    // Asked aloud, the user's trust for this time verifies it.
    {
        ScriptedRunner runner;
        Answer(runner, kTrustOnce);
        EXPECT_TRUE(reader.VerifyInkmark(text, FALSE, nullptr));
    }
    EXPECT_EQ(LastEvent(reader), DWORD(CSignEvent::kVerified));
    EXPECT_FALSE(IssuerRegistered());
}

TEST_F(Trust, LogInAsksTheUser) {
    int messageId = 0;
    {
        ScriptedRunner runner;
        Answer(runner, IDCANCEL);
        EXPECT_FALSE(ink->Login(text, kPassword, path.c_str(), &messageId, FALSE, nullptr));
    }
    EXPECT_FALSE(ink->IsChainValid());
    EXPECT_TRUE(ink->GetTokenCheckResult());
    {
        ScriptedRunner runner;
        Answer(runner, kTrustOnce);
        EXPECT_TRUE(ink->Login(text, kPassword, path.c_str(), &messageId, FALSE, nullptr));
    }
    EXPECT_TRUE(ink->IsChainValid());
    EXPECT_FALSE(IssuerRegistered());
    // A password that opens no key checks no chain and asks nothing.
    ScriptedRunner runner;
    EXPECT_FALSE(ink->Login(text, "Secret 2", path.c_str(), &messageId, FALSE, nullptr));
    EXPECT_TRUE(ink->IsChainValid());
}
