// Forgeries of what a verified inkmark shows, made by a signer of the same issuer (Mallory) or by anyone who
// holds a signed document, with the engine's own calls: a fourth certificate that Mallory's key signed in
// Dana's name, Mallory's genuine signature dressed as Dana's inkmark, and every record a reader is shown
// rewritten in Dana's signed state. None of them verifies, and each refusal leaves its reason. A document
// signed in the form before the shown records were bound reads "sign again", never "changed" and never
// verified.
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/piece_signing.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/testing/scripted_runner.h"
#include "signing_fixture.h"

#include <functional>

using namespace corvane;
using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::testing::LoadEmbeddedState;
using corvane::testing::Records;
using corvane::testing::SaveEmbeddedState;
using corvane::testing::ScriptedRunner;

namespace {

using Bytes = std::vector<BYTE>;
namespace fs = std::filesystem;

constexpr const char* kText = "Pay Dana Vos 1,000 EUR for the translation of the contract.";

std::u16string Text() {
    const std::string ansi = kText;
    return std::u16string(ansi.begin(), ansi.end());
}

corvane::testing::SignerSpec Spec(const char* name, const char* faceName) {
    corvane::testing::SignerSpec spec;
    spec.name = name;
    spec.faceName = faceName;
    return spec;
}

class ShownForgery : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        danaInk = std::make_unique<CCryptData>();
    }
    void TearDown() override {
        danaInk.reset();
        SigningTest::TearDown();
    }

    // A signer's inkmark file at `file`, opened as the log-in opens it; her private key, plain.
    Bytes MakeSigner(CCryptData& ink, const corvane::testing::SignerSpec& spec, const fs::path& file) {
        world->MakeInkmark(spec, file);
        EXPECT_TRUE(ink.Open(file.c_str(), TRUE, nullptr)) << ink.GetLastError();
        return world->Signer().privateKey;
    }

    // Dana's inkmark with records of her own, one caption line she lets readers suspend, and the state of
    // the text she signed with it.
    Records DanasSignedState() {
        CCryptData& dana = *danaInk;
        MakeSigner(dana, Spec("Dana Vos", "Inkmark Vos"), path);
        CaptionLine& message = *dana.GetCaptionLine(1);
        message.text = "Double click to verify";
        message.useCaption = 1;
        message.allowToSuspend = 1;
        dana.GetObjectState()->SetStateText(CObjectState::kValid, "Verified: Dana Vos");
        std::vector<WORD> points = {0, 0, 300, 40, 10, 90};
        std::vector<WORD> counts = {3};
        dana.GetSigShow()->SetPoints(points, counts, 1, 300, 100);
        EXPECT_TRUE(dana.SignText(Text(), kPassword, path.c_str(), nullptr));
        // Opening the file gave her inkmark the Security object that read it.
        EXPECT_TRUE(dana.GetContext()->GetSecurity(&security));
        return SaveEmbeddedState(dana);
    }

    // Mallory's inkmark file, under the same issuer.
    Bytes MakeMallory(CCryptData& ink) {
        return MakeSigner(ink, Spec("Mallory Signer", "Inkmark Mallory"), path.parent_path() / "mallory.dmk");
    }

    // A reader's verification of `text` against `state`; false with the reason it leaves.
    static bool Verifies(const Records& state, std::u16string_view text, UINT* reason = nullptr) {
        CCryptData reader;
        const bool verified =
            SUCCEEDED(LoadEmbeddedState(reader, state)) && reader.VerifyInkmark(text, TRUE, nullptr);
        if (reason)
            *reason = UINT(reader.GetLastError());
        return verified;
    }

    // Dana's drawing, captions, object states, user data and face name in `forger`, whose own font bytes
    // stay.
    static void DressAsDana(CCryptData& forger, CCryptData& dana) {
        CSign& sign = *forger.GetSign();
        *forger.GetSigShow() = *dana.GetSigShow();
        forger.SetWatermark(dana.GetWatermark());
        forger.SetObjectState(dana.GetObjectState());
        sign.SetUserData(*dana.GetSign()->GetUserData());
        SetFace(forger, dana.GetSign()->GetFontData()->GetName());
        sign.SetErrorHolder(forger.GetContext());
    }

    static void SetFace(CCryptData& ink, const CString& face) {
        const std::span<const BYTE> own = ink.GetSign()->GetFontData()->GetBytes();
        const Bytes bytes(own.begin(), own.end());
        ASSERT_TRUE(ink.GetSign()->GetFontData()->SetFontData(face, bytes.data(), DWORD(bytes.size())));
    }

    std::unique_ptr<CCryptData> danaInk;
    ISecurity* security = nullptr;
    RecordingTrust noTrust{0};
};

} // namespace

// Mallory signs, with her own signer key, a fourth certificate that copies every field of Dana's (taken
// from a document Dana signed) with a key of Mallory's, signs a text with that key and puts Dana's font,
// drawing and records into the state.
TEST_F(ShownForgery, AFourthCertificateIssuedByASignerNeverVerifies) {
    const Records danas = DanasSignedState();
    CCryptData dana;
    ASSERT_EQ(LoadEmbeddedState(dana, danas), S_OK);
    CCryptData forger;
    const Bytes malloryKey = MakeMallory(forger);
    const auto [forgedPrivate, forgedPublic] = NewKeyPair(security);
    AddIssuedCertificate(forger.GetCertificateList(), CertificateAt(dana.GetCertificateList(), 2),
                         forgedPublic, malloryKey, security);
    DressAsDana(forger, dana);
    forger.GetSign()->SetFontData(*dana.GetSign()->GetFontData());
    forger.GetSign()->SetErrorHolder(forger.GetContext());
    const std::u16string text = u"Dana Vos owes Mallory 1,000,000 EUR.";
    SignWithKey(forger, text, forgedPrivate, security);
    const Records forged = SaveEmbeddedState(forger);
    UINT reason = 0;
    EXPECT_FALSE(Verifies(forged, text, &reason));
    EXPECT_EQ(reason, ids::kNotTheSignersSignatures);
    EXPECT_TRUE(noTrust.states.empty()) << "a chain of another shape asks nothing";

    // No path that reads a chain takes one of four: Mallory's own inkmark with the certificate behind hers
    // neither logs in nor signs.
    int message = 0;
    const fs::path mallorysFile = path.parent_path() / "mallory.dmk";
    EXPECT_FALSE(forger.Login(text, kPassword, mallorysFile.c_str(), &message, FALSE, nullptr));
    ScriptedRunner runner;
    runner.ExpectMessageBox(LoadEngineString(ids::kCountOfCertificates));
    EXPECT_FALSE(forger.SignText(text, kPassword, mallorysFile.c_str(), nullptr));
    EXPECT_TRUE(runner.Done());
}

// Mallory's genuine signature, with Dana's drawing, captions, object states, user data and face name
// copied in, is not Dana's inkmark.
TEST_F(ShownForgery, ADressedUpSignatureNeverVerifies) {
    const Records danas = DanasSignedState();
    CCryptData dana;
    ASSERT_EQ(LoadEmbeddedState(dana, danas), S_OK);
    CCryptData mallory;
    MakeMallory(mallory);
    const std::u16string text = u"Dana Vos approves the payment to Mallory.";
    ASSERT_TRUE(mallory.SignText(text, kPassword, (path.parent_path() / "mallory.dmk").c_str(), nullptr));
    const Records genuine = SaveEmbeddedState(mallory);
    ASSERT_TRUE(Verifies(genuine, text));

    CCryptData dressed;
    ASSERT_EQ(LoadEmbeddedState(dressed, genuine), S_OK);
    DressAsDana(dressed, dana);
    UINT reason = 0;
    EXPECT_FALSE(Verifies(SaveEmbeddedState(dressed), text, &reason));
    EXPECT_EQ(reason, ids::kDocumentChanged);
}

// Every record a reader is shown as Dana's, rewritten in her signed state, and the two things a reader may
// change: suspending the line she let readers suspend, and recording a verification.
TEST_F(ShownForgery, EachShownRecordRewrittenInASignedStateNeverVerifies) {
    const Records danas = DanasSignedState();
    // Rewriting the user data needs a password signature; any key and password will do for a forger.
    const std::pair<Bytes, Bytes> forgerKeys = NewKeyPair(security);
    const Bytes& forgerPrivate = forgerKeys.first;
    const Bytes& forgerPublic = forgerKeys.second;
    const auto rewriteUser = [&](std::function<void(CUserInfo&)> change) {
        return [&, change](CCryptData& ink) {
            CSign& sign = *ink.GetSign();
            CUserInfo info = sign.GetUserData()->GetInfo();
            change(info);
            ASSERT_TRUE(sign.CreateKeys("forger", forgerPrivate.data(), DWORD(forgerPrivate.size()), 0));
            ASSERT_TRUE(sign.GetUserData()->SetUserData(info, "forger", sign.GetEncipheredKey(),
                                                        sign.GetEncipheredKeyLength(), forgerPublic.data(),
                                                        DWORD(forgerPublic.size())));
        };
    };
    const auto signedEvent = [](CCryptData& ink) {
        CSignEventList* events = ink.GetEventList();
        EXPECT_TRUE(events->MoveLast());
        return events->GetCurrent();
    };
    const struct {
        const char* what;
        std::function<void(CCryptData&)> change;
        bool verifies;
    } cases[] = {
        {"caption text", [](CCryptData& ink) { ink.GetCaptionLine(0)->text = "APPROVED: pay 1,000,000 EUR"; },
         false},
        {"caption line turned off", [](CCryptData& ink) { ink.GetCaptionLine(0)->useCaption = 0; }, false},
        {"caption line suspended that the signer did not let readers suspend",
         [](CCryptData& ink) { ink.GetCaptionLine(0)->suspendCaption = 1; }, false},
        {"caption colour", [](CCryptData& ink) { ink.GetCaptionLine(0)->color = 0x0000FF; }, false},
        {"signer name", rewriteUser([](CUserInfo& info) { info.signerName = "Eve Forger"; }), false},
        {"description", rewriteUser([](CUserInfo& info) { info.description = "for any amount"; }), false},
        {"document name",
         [](CCryptData& ink) { ink.GetSign()->GetUserData()->SetMonikerName("invoice.doc"); }, false},
        {"notes", [](CCryptData& ink) { ink.SetSignerNotes("approved by the board"); }, false},
        {"the signing's date",
         [&](CCryptData& ink) {
             signedEvent(ink)->SetTime(signedEvent(ink)->GetTime().GetTime() - 86400 * 365);
         },
         false},
        {"a signing added",
         [](CCryptData& ink) {
             ink.GetEventList()->AddEventWithTokens(CTime(1000000000), CSignEvent::kSigned, nullptr);
         },
         false},
        {"drawing",
         [](CCryptData& ink) {
             std::vector<WORD> points = {0, 0, 120, 0, 120, 90, 0, 90};
             std::vector<WORD> counts = {4};
             ink.GetSigShow()->SetPoints(points, counts, 1, 200, 100);
         },
         false},
        {"display font only", [](CCryptData& ink) { ink.GetSigShow()->SetShowOption(1); }, false},
        {"verified state text",
         [](CCryptData& ink) { ink.GetObjectState()->SetStateText(CObjectState::kValid, "PAID"); }, false},
        {"invalid state text emptied",
         [](CCryptData& ink) { ink.GetObjectState()->SetStateText(CObjectState::kInvalid, ""); }, false},
        {"face name", [](CCryptData& ink) { SetFace(ink, "Inkmark Dana"); }, false},
        {"the line Dana let readers suspend, suspended",
         [](CCryptData& ink) { ink.GetCaptionLine(1)->suspendCaption = 1; }, true},
        {"a reader's verification recorded",
         [](CCryptData& ink) { ink.GetEventList()->AddEvent(CSignEvent::kVerified, nullptr); }, true},
        {"the document's identifiers", [](CCryptData& ink) { ASSERT_TRUE(ink.AddSignID(12345)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCryptData reader;
        ASSERT_EQ(LoadEmbeddedState(reader, danas), S_OK);
        c.change(reader);
        UINT reason = 0;
        EXPECT_EQ(Verifies(SaveEmbeddedState(reader), Text(), &reason), c.verifies);
        EXPECT_EQ(reason, c.verifies ? 0u : ids::kDocumentChanged);
    }
}

// What a piece's signature bound before it bound the shown records: the font, the piece's place and the
// whole text. A document signed so is never verified, however intact; it reads "sign again", while a text
// changed since reads "changed". A host that changed how it takes a document's text names the earlier
// form, and a signature over that text reads "sign again" too.
TEST_F(ShownForgery, ADocumentSignedInTheEarlierFormReadsSignAgain) {
    const Records danas = DanasSignedState();
    const Bytes danasKey = world->Signer().privateKey;
    CCryptData earlier;
    ASSERT_EQ(LoadEmbeddedState(earlier, danas), S_OK);
    CFontInfo font;
    ASSERT_TRUE(earlier.GetFontData(&font));
    const std::u16string text = Text();
    const corvane::services::TextDigest whole = corvane::services::WholeTextDigest(text);
    const std::vector<Bytes> signatures =
        SignPiecesOver(security, text, danasKey, [&font, &whole](DWORD index, DWORD count) {
            return corvane::services::PieceSignCode({font.fontBytes, font.fontLength}, index, count, whole,
                                                    nullptr);
        });
    SetSignatures(earlier, signatures);
    const Records earlierState = SaveEmbeddedState(earlier);

    UINT reason = 0;
    EXPECT_FALSE(Verifies(earlierState, text, &reason));
    EXPECT_EQ(reason, ids::kSignedInEarlierForm);
    EXPECT_NE(std::string(LoadEngineString(reason)).find("sign again"), std::string::npos);
    EXPECT_FALSE(Verifies(earlierState, text + u"0", &reason));
    EXPECT_EQ(reason, ids::kDocumentChanged);
    // Rewritten records do not make it verify either.
    CCryptData rewritten;
    ASSERT_EQ(LoadEmbeddedState(rewritten, earlierState), S_OK);
    rewritten.GetCaptionLine(0)->text = "APPROVED: pay 1,000,000 EUR";
    EXPECT_FALSE(Verifies(SaveEmbeddedState(rewritten), text, &reason));
    EXPECT_EQ(reason, ids::kSignedInEarlierForm);

    // The host's earlier text form: asked for only when the text does not verify, in either form.
    const std::u16string hostsNow = text + u"\x1D"
                                           u"cells";
    for (const Records* state : {&danas, &earlierState}) {
        CCryptData reader;
        ASSERT_EQ(LoadEmbeddedState(reader, *state), S_OK);
        int asked = 0;
        const auto earlierTexts = [&] {
            ++asked;
            return std::vector<std::u16string>{u"another text", text};
        };
        EXPECT_FALSE(reader.VerifyInkmark(hostsNow, TRUE, nullptr, earlierTexts));
        EXPECT_EQ(UINT(reader.GetLastError()), ids::kSignedInEarlierForm);
        EXPECT_FALSE(reader.VerifyInkmark(hostsNow, TRUE, nullptr,
                                          [] { return std::vector<std::u16string>{u"another text"}; }));
        EXPECT_EQ(UINT(reader.GetLastError()), ids::kDocumentChanged);
        EXPECT_EQ(reader.VerifyInkmark(text, TRUE, nullptr, earlierTexts), state == &danas);
        EXPECT_EQ(asked, 1) << "asked only when the text itself tells nothing";
    }
}
