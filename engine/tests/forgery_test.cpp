// Forgeries made on what a signer hands out — the embedded state of a signed document — by anyone who holds
// it, with the engine's own calls: pieces spliced across two documents of one signer, a piece's signature
// moved into the whole-text slot, signatures of the earlier form that bound no digest of the whole text, and
// an X509 list that is not the signer's. None of them verifies. X509 signers sign, log in and verify.
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/com/unknown.h"
#include "corvane/crypto/certstore.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/piece_signing.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/x509testing/test_certificates.h"
#include "signing_fixture.h"
#include "x509_signers.h"

#include <cstring>

using namespace corvane;
using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::testing::LoadEmbeddedState;
using corvane::testing::Records;
using corvane::testing::SaveEmbeddedState;
using corvane::testing::ScriptedRunner;
namespace x509 = corvane::x509testing;

namespace {

using Bytes = std::vector<BYTE>;

// The inkmark object's record of an embedded state: its class header, the whole-text signature after its
// length, the key location, the notes, a reserved word, the piece list (only without a whole-text
// signature), a marker 1 and the station id.
constexpr size_t kInkmarkObject = 1;
constexpr size_t kSignatureLengthAt = 16;

DWORD DwordAt(const Bytes& bytes, size_t at) {
    return DWORD(bytes[at]) | DWORD(bytes[at + 1]) << 8 | DWORD(bytes[at + 2]) << 16 |
           DWORD(bytes[at + 3]) << 24;
}

void AppendDword(Bytes& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(value >> (8 * i)));
}

// Past an archived text: a length byte, or 0xFF and a length word, then the characters.
size_t PastText(const Bytes& record, size_t at) {
    return record[at] < 0xFF ? at + 1 + record[at] : at + 3 + (record[at + 1] | record[at + 2] << 8);
}

// `record`, signed in pieces, with `signature` in its whole-text slot instead, and so no piece list.
Bytes WithWholeSignature(const Bytes& record, const Bytes& signature) {
    const size_t texts = kSignatureLengthAt + 4;
    const size_t pieces = PastText(record, PastText(record, texts)) + 4;
    size_t marker = record.size() - 5;
    while (marker > pieces &&
           !(DwordAt(record, marker) == 1 && PastText(record, marker + 4) == record.size()))
        --marker;
    Bytes whole(record.begin(), record.begin() + kSignatureLengthAt);
    AppendDword(whole, DWORD(signature.size()));
    whole.insert(whole.end(), signature.begin(), signature.end());
    whole.insert(whole.end(), record.begin() + texts, record.begin() + pieces);
    whole.insert(whole.end(), record.begin() + marker, record.end());
    return whole;
}

Bytes FontOf(CCryptData& ink) {
    CFontInfo font;
    EXPECT_TRUE(ink.GetFontData(&font));
    return Bytes(font.fontBytes, font.fontBytes + font.fontLength);
}

void SetFont(CCryptData& ink, const Bytes& font) {
    ASSERT_TRUE(ink.GetSign()->GetFontData()->SetFontData("Inkmark Dana", font.data(), DWORD(font.size())));
}

class Forgery : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        root_ = x509::issue(x509::authority("Forgery Root"), x509::rsaKey(), nullptr);
        x509::placeInStore("ROOT", root_);
    }

    // A "MY" certificate with its key under the trusted root, as the X509 list of the root and it.
    ComPtr<IEnumCertificate> X509List(const std::string& name) {
        return PersonalX509List(x509::issue(x509::endEntity(name), x509::rsaKey(), &root_));
    }

    // The live context of the last certificate of an X509 list.
    static void* SignerContextOf(IEnumCertificate* list) {
        ULONG count = 0;
        ICertificate* last = nullptr;
        DWORD handle = 0;
        if (FAILED(list->GetCertificatesCount(&count)) || count == 0 ||
            FAILED(list->GetCertificateByIndex(count - 1, &last)) ||
            !GetCertFieldDword(last, "X509 pointer", &handle))
            return nullptr;
        return crypto::contextAsBytes(crypto::contextFromHandle(handle));
    }

    // The signed state of `text` by the signer of `ink`.
    Records SignedState(CCryptData& ink, std::u16string_view text) {
        EXPECT_TRUE(Sign(ink, text));
        return SaveEmbeddedState(ink);
    }

    static bool Verifies(const Records& state, std::u16string_view text) {
        CCryptData reader;
        return SUCCEEDED(LoadEmbeddedState(reader, state)) && reader.VerifyInkmark(text, TRUE, nullptr);
    }

    RecordingTrust noTrust{0};
    x509::TestCertificate root_;
};

} // namespace

TEST_F(Forgery, PiecesOfTwoDocumentsNeverMakeAThird) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string first = TextOfLength(64000);
    std::u16string second = first;
    second[10] = u'!';
    second[40000] = u'?';
    const Records firstState = SignedState(ink, first);
    CCryptData secondReader;
    ASSERT_EQ(LoadEmbeddedState(secondReader, SignedState(ink, second)), S_OK);
    const std::vector<Bytes> secondSignatures = SignaturesOf(secondReader);

    // Piece 0 of the first document and piece 1 of the second.
    std::u16string third = first.substr(0, 32000) + second.substr(32000);
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, firstState), S_OK);
    const std::vector<Bytes> firstSignatures = SignaturesOf(reader);
    ASSERT_EQ(firstSignatures.size(), 2u);
    SetSignatures(reader, {firstSignatures[0], secondSignatures[1]});
    EXPECT_FALSE(Verifies(SaveEmbeddedState(reader), third));
    // Each document still verifies with its own.
    EXPECT_TRUE(Verifies(firstState, first));
    EXPECT_TRUE(secondReader.VerifyInkmark(second, TRUE, nullptr));
}

// The state's key set travels with it, so whoever holds it can rewrite the font that every signature binds:
// with the font extended by a piece's place, that piece's signature is offered as the whole text's.
TEST_F(Forgery, NoPieceStandsForTheWholeText) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string text = TextOfLength(96000);
    const Records state = SignedState(ink, text);
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, state), S_OK);
    const Bytes font = FontOf(reader);
    const std::vector<Bytes> signatures = SignaturesOf(reader);
    ASSERT_EQ(signatures.size(), 3u);
    for (DWORD index = 0; index < 3; ++index) {
        SCOPED_TRACE(::testing::Message() << "piece " << index);
        const std::u16string piece = text.substr(index * 32000, 32000);
        Bytes extended = font;
        AppendDword(extended, index);
        AppendDword(extended, 3);
        CCryptData forger;
        ASSERT_EQ(LoadEmbeddedState(forger, state), S_OK);
        SetFont(forger, extended);
        Records forged = SaveEmbeddedState(forger);
        forged[kInkmarkObject] = WithWholeSignature(forged[kInkmarkObject], signatures[index]);
        EXPECT_FALSE(Verifies(forged, piece));
        EXPECT_FALSE(Verifies(forged, text));
    }
    // The whole-text slot holding a signature made for it is bound as the only piece of the whole text.
    const std::u16string single = TextOfLength(1000);
    CCryptData oneDocument;
    ASSERT_EQ(LoadEmbeddedState(oneDocument, SignedState(ink, single)), S_OK);
    const Bytes onlyPiece = SignaturesOf(oneDocument).front();
    Records whole = SaveEmbeddedState(oneDocument);
    whole[kInkmarkObject] = WithWholeSignature(whole[kInkmarkObject], onlyPiece);
    EXPECT_TRUE(Verifies(whole, single));
    EXPECT_FALSE(Verifies(whole, single + u"!"));
}

// What a piece's signature bound before each piece carried the whole text's digest: the font, then the
// piece's index and the count. Signatures of that form are refused, whatever the font is rewritten to, and
// are not taken for the form that reads "sign again".
TEST_F(Forgery, SignaturesOfTheEarlierFormDoNotVerify) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string text = TextOfLength(40000);
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, SignedState(ink, text)), S_OK);
    const Bytes font = FontOf(reader);
    ISecurity* security = nullptr;
    ASSERT_TRUE(reader.GetContext()->GetSecurity(&security));
    const std::vector<Bytes> earlier =
        SignPiecesOver(security, text, world->Signer().privateKey, [&font](DWORD index, DWORD count) {
            Bytes code = font;
            AppendDword(code, index);
            AppendDword(code, count);
            return code;
        });
    SetSignatures(reader, earlier);
    EXPECT_FALSE(reader.VerifyInkmark(text, TRUE, nullptr));
    EXPECT_EQ(UINT(reader.GetLastError()), ids::kDocumentChanged);
}

TEST_F(Forgery, AnX509SignerSignsLogsInAndVerifies) {
    ComPtr<IEnumCertificate> list = X509List("Dana X509");
    CCryptData ink;
    MakeAndOpen(ink, {.x509List = list.get()});
    ASSERT_TRUE(ink.IsX509Signer());
    const std::u16string text = u"Zahlung an Dana: 100 \u20AC, " + TextOfLength(40000);
    int message = 0;
    EXPECT_TRUE(ink.Login(text, kPassword, path.c_str(), &message, FALSE, nullptr)) << message;
    const Records state = SignedState(ink, text);
    EXPECT_TRUE(Verifies(state, text));
    std::u16string changed = text;
    changed[35000] ^= 1;
    EXPECT_FALSE(Verifies(state, changed));
    // The X509 certificate signs "<index>/<count>/<digest>:" and the piece; a piece's signature is never
    // the whole text's, nor that of the text with a prefix.
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, state), S_OK);
    const std::vector<Bytes> signatures = SignaturesOf(reader);
    ASSERT_EQ(signatures.size(), 2u);
    Records whole = state;
    whole[kInkmarkObject] = WithWholeSignature(whole[kInkmarkObject], signatures[1]);
    EXPECT_FALSE(Verifies(whole, text.substr(32000)));
    EXPECT_FALSE(Verifies(whole, u"1/2:" + text.substr(32000)));
}

// Whoever holds a signed state can put any X509 list into it, one under a root the verifier trusts
// included, and sign with that list's key: the list never speaks for a signer whose certificate, signed by
// the issuer, holds another key.
TEST_F(Forgery, AnX509ListThatIsNotTheSignersNeverVerifies) {
    ComPtr<IEnumCertificate> danas = X509List("Dana X509");
    ComPtr<IEnumCertificate> mallorys = X509List("Mallory X509");
    const std::u16string text = u"Pay Mallory 1000";
    const struct {
        const char* what;
        bool x509Signer;
    } cases[] = {
        {"an ordinary signer's state made an X509 signer's", false},
        {"an X509 signer's list swapped", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCryptData ink;
        corvane::testing::SignerSpec spec;
        if (c.x509Signer)
            spec.x509List = danas.get();
        MakeAndOpen(ink, spec);
        const Records state = SignedState(ink, u"Pay Mallory 1");

        CCryptData forger;
        ASSERT_EQ(LoadEmbeddedState(forger, state), S_OK);
        forger.GetSign()->SetX509Signer(TRUE);
        IEnumCertificate** slot = forger.GetX509CertificateSlot();
        if (*slot)
            (*slot)->Release();
        mallorys->AddRef();
        *slot = mallorys.get();
        ISecurity* security = nullptr;
        ASSERT_TRUE(forger.GetContext()->GetSecurity(&security));
        ASSERT_TRUE(SignTextInPiecesX509(text, SignerContextOf(mallorys.get()), forger.GetShownDigest(),
                                         forger.GetPieceSignatures(), security));
        const Records forged = SaveEmbeddedState(forger);
        EXPECT_FALSE(Verifies(forged, text));

        // The signer's own file with the foreign list: no log-in, no signing.
        if (c.x509Signer) {
            CCryptData swapped;
            MakeAndOpen(swapped, spec);
            IEnumCertificate** own = swapped.GetX509CertificateSlot();
            (*own)->Release();
            mallorys->AddRef();
            *own = mallorys.get();
            int message = 0;
            EXPECT_FALSE(swapped.Login(text, kPassword, path.c_str(), &message, FALSE, nullptr));
            ScriptedRunner runner;
            runner.ExpectMessageBox(LoadEngineString(ids::kCantGetPrivateKey));
            EXPECT_FALSE(Sign(swapped, text));
            EXPECT_TRUE(runner.Done());
        }
    }
}

TEST_F(Forgery, ASecondInkmarkOpenedIntoOneObjectReplacesTheFirst) {
    CCryptData ink;
    MakeAndOpen(ink);
    ASSERT_TRUE(ink.Open(path.c_str(), TRUE, nullptr));
    ULONG count = 0;
    ASSERT_EQ(ink.GetCertificateList()->GetCertificatesCount(&count), S_OK);
    EXPECT_EQ(count, 3u);
    const std::u16string text = u"signed after the second opening";
    EXPECT_TRUE(Verifies(SignedState(ink, text), text));
}
