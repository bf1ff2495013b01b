// An attacker who has nothing but the public masters file makes an issuer of his own that copies the id,
// the display name or both of an issuer this user trusts, and signs a document under it. Verifying that
// document as a holder does, through the real certificate-state dialog, shows a lookalike that no button
// can trust; the registered issuer stays, and the genuine issuer's documents still verify. An issuer that
// copies neither is merely unknown, and the user may trust it.
#include "corvane/base/registry.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/services/results.h"
#include "signing_fixture.h"

#include <gtest/gtest.h>

using namespace corvane::engine::testing;
using corvane::testing::Records;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::SignerSpec;

namespace {

constexpr UINT kCertificateState = 13700;
constexpr int kStateMessage = 1040, kTrustAlways = 10038, kTrustOnce = 10039, kDisplayName = 10910;
constexpr const char* kUnknown = "The certificate is unknown. Do you trust to this certificate ?";
constexpr const char* kLookalike = "Another issuer is registered under this certificate's name or ID. This "
                                   "certificate is not that issuer and cannot be trusted.";
constexpr const char* kTrustedEditors = "Software\\Ostrel\\Corvane\\Certificates\\Corvane";

class LookalikeIssuer : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        nothingShown.reset();
        previous = SetEngineDialogs(&dialogs);
    }
    void TearDown() override {
        SetEngineDialogs(previous);
        SigningTest::TearDown();
    }

    // The text signed under an issuer of the attacker's making, on his own machine, where it is unknown and
    // he trusts it this once.
    Records AttackersDocument(const std::string& issuerId, const std::string& issuerName) {
        SignerSpec spec;
        spec.attackersIssuer = true;
        spec.registerIssuer = false;
        spec.issuerId = issuerId;
        spec.issuerName = issuerName;
        CCryptData attacker;
        MakeAndOpen(attacker, spec);
        ScriptedRunner runner;
        runner.ExpectDialog(kCertificateState, [](ScriptedDialog& d) { d.Click(kTrustOnce); });
        EXPECT_TRUE(Sign(attacker, text));
        EXPECT_TRUE(runner.Done());
        return corvane::testing::SaveEmbeddedState(attacker);
    }

    // The text signed under the genuine issuer, which this user registered as trusted.
    Records GenuineDocument() {
        CCryptData genuine;
        MakeAndOpen(genuine);
        ScriptedRunner nothing;
        EXPECT_TRUE(Sign(genuine, text));
        return corvane::testing::SaveEmbeddedState(genuine);
    }

    // Whether `document` verifies aloud without any question.
    bool VerifiesUnasked(const Records& document) {
        CCryptData reader;
        EXPECT_EQ(corvane::testing::LoadEmbeddedState(reader, document), S_OK);
        ScriptedRunner nothing;
        return reader.VerifyInkmark(text, FALSE, nullptr) && nothing.Done();
    }

    CEngineUiDialogs dialogs;
    CEngineDialogs* previous = nullptr;
    const std::u16string text = TextOfLength(500);
};

TEST_F(LookalikeIssuer, IsShownAsOneAndNeverTrustedInTheRegisteredIssuersPlace) {
    const struct {
        const char* what;
        const char* id;
        const char* name;
        bool lookalike;
    } cases[] = {
        {"its id and its name", "ISSUER-1", "Test Issuer", true},
        {"its id under another name", "ISSUER-1", "Trusted Corp Issuer", true},
        {"its id in other letters' case", "issuer-1", "Trusted Corp Issuer", true},
        {"its name under another id", "ISSUER-7", "Test Issuer", true},
        {"its name in other letters' case", "ISSUER-7", "TEST ISSUER", true},
        {"neither", "ISSUER-9", "Other Issuer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTrustedEditors);
        const Records forged = AttackersDocument(c.id, c.name);
        const Records genuine = GenuineDocument();
        ASSERT_TRUE(IssuerRegistered());

        CCryptData reader;
        ASSERT_EQ(corvane::testing::LoadEmbeddedState(reader, forged), S_OK);
        ScriptedRunner runner;
        runner.ExpectDialog(kCertificateState, [&](ScriptedDialog& d) {
            EXPECT_EQ(d.Text(kStateMessage), c.lookalike ? kLookalike : kUnknown);
            EXPECT_EQ(d.Text(kDisplayName), c.name);
            EXPECT_EQ(d.IsEnabled(kTrustAlways), !c.lookalike);
            EXPECT_EQ(d.IsEnabled(kTrustOnce), !c.lookalike);
            d.Click(c.lookalike ? IDCANCEL : kTrustAlways);
        });
        EXPECT_EQ(reader.VerifyInkmark(text, FALSE, nullptr), !c.lookalike);
        EXPECT_TRUE(runner.Done());
        // Nor can a caller of the certificate list register the lookalike over the registered issuer.
        EXPECT_EQ(reader.GetCertificateList()->SetTrusted(), c.lookalike ? AMBR_E_ISSUER_CONFLICT : S_OK);

        EXPECT_TRUE(VerifiesUnasked(genuine));
        // Trusted always, an issuer that copies nothing is registered beside the genuine one.
        if (!c.lookalike)
            EXPECT_TRUE(VerifiesUnasked(forged));
    }
}

} // namespace
