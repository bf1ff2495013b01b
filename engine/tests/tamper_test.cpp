// A signed document changed anywhere it is signed never verifies: the text at the pieces' edges and
// elsewhere, the pieces' order and number, and the embedded state's signatures, font and its face name,
// keys, signer certificate, the user data's shown values, the notes, the station id and the drawing. What
// changes after signing by design (a reader's verification records, the identifiers, the key location, the
// document the host now holds the inkmark in) is named and leaves the text verified.
#include "corvane/testing/signing_world.h"
#include "signing_fixture.h"

#include <algorithm>
#include <random>

using namespace corvane::engine::testing;
using corvane::testing::LoadEmbeddedState;
using corvane::testing::Records;
using corvane::testing::SaveEmbeddedState;

namespace {

using Bytes = std::vector<BYTE>;

// Where the embedded state keeps each record, after the holder's own.
enum StateRecord : size_t {
    kInkmarkObject = 1,
    kKeySet = 2,
    kUserData = 3,
    kFont = 4,
    kChain = 7,
    kDrawing = 9,
};

DWORD DwordAt(const Bytes& bytes, size_t at) {
    return DWORD(bytes[at]) | DWORD(bytes[at + 1]) << 8 | DWORD(bytes[at + 2]) << 16 |
           DWORD(bytes[at + 3]) << 24;
}

// Byte ranges [first, last) of a record.
struct Range {
    const char* what;
    size_t first;
    size_t last;
};

// The inkmark object's record: class header, signature length, signature, key location, notes, reserved
// word, the piece list ("CSignHashList", number, count, the CHash items), marker, station id. Texts here
// are shorter than 255 bytes, so each length is one byte.
struct ObjectRecordLayout {
    Range signatureLength, keyLocation, notes, pieceNumber, pieceCount, pieceList, stationId;
};

ObjectRecordLayout LayoutOf(const Bytes& record, size_t pieces) {
    ObjectRecordLayout layout{};
    size_t at = 6 + 10;
    layout.signatureLength = {"signatureLength", at, at + 4};
    at += 4 + DwordAt(record, at);
    layout.keyLocation = {"key location", at, at + 1 + record[at]};
    at = layout.keyLocation.last;
    layout.notes = {"notes", at, at + 1 + record[at]};
    at = layout.notes.last + 4;
    at += 1 + record[at]; // "CSignHashList"
    layout.pieceNumber = {"number of pieces", at, at + 4};
    const size_t first = at + 4;
    at = first + 2;
    for (size_t i = 0; i < pieces; ++i) {
        at += i == 0 ? 6 + 5 : 2;
        at += 4 + DwordAt(record, at);
    }
    // The first item's class header carries a schema word, which a reader takes whatever it says.
    layout.pieceCount = {"piece count and the first item's class tag", first, first + 4};
    layout.pieceList = {"piece signatures", first + 6, at};
    at += 4; // the marker
    layout.stationId = {"station id", at, at + 1 + record[at]};
    return layout;
}

// The user data record after its class header ("CUserData"): the signer name and the description, each an
// enciphered item (plain length, enciphered length, the bytes), the lengths of the public key and of the
// password signature, both, the two times, the moniker's length, the moniker and its NUL, the X509-signer
// word. Neither the plain lengths, which a reader ignores, nor the keys, which nothing shows, are here.
std::vector<Range> UserDataShown(const Bytes& record) {
    size_t at = 6 + 9;
    const Range name = {"signer name", at + 8, at + 8 + DwordAt(record, at + 4)};
    at = name.last;
    const Range description = {"description", at + 8, at + 8 + DwordAt(record, at + 4)};
    at = description.last;
    at += 8 + DwordAt(record, at) + DwordAt(record, at + 4);
    const Range times = {"created and modified", at, at + 8};
    at = times.last;
    const Range moniker = {"document name", at + 4, at + 4 + DwordAt(record, at) + 1};
    return {name, description, times, moniker, {"X509-signer word", moniker.last, moniker.last + 4}};
}

// The key set record: its class header ("CSign"), then the exchange pair's public and private blobs and
// the session key's blob, each after its length. The session key, enciphered under the exchange pair,
// deciphers the font; its blob's header is 12 bytes.
Range EncipheredSessionKey(const Bytes& record) {
    const size_t publicAt = 6 + 5;
    const size_t privateAt = publicAt + 4 + DwordAt(record, publicAt);
    const size_t sessionAt = privateAt + 4 + DwordAt(record, privateAt);
    return {"enciphered session key", sessionAt + 4 + 12, record.size()};
}

// The last certificate of a certificate-list record ("TABAK", the number, then entries led by their
// length), in two ranges around the value of its "CertHash length" field: the certificate's signature is
// checked as its "Certificate Hash" bytes stand, so that copy of their length is read by nothing.
std::pair<Range, Range> SignerCertificate(const Bytes& record) {
    const DWORD count = DwordAt(record, 5);
    size_t at = 9;
    for (DWORD i = 0; i + 1 < count; ++i)
        at += DwordAt(record, at);
    const size_t end = at + DwordAt(record, at);
    const std::u16string_view name = u"CertHash length";
    const auto* nameBytes = reinterpret_cast<const BYTE*>(name.data());
    const auto found = std::search(record.begin() + at, record.begin() + end, nameBytes,
                                   nameBytes + name.size() * sizeof(char16_t));
    const size_t value = size_t(found - record.begin()) + name.size() * sizeof(char16_t) + 8;
    return {{"signer certificate before its hash length", at, value},
            {"signer certificate after its hash length", value + 4, end}};
}

class Tamper : public SigningTest {
protected:
    void SignText(size_t length) {
        CCryptData signer;
        MakeAndOpen(signer);
        signer.SetSignerNotes("the signer's notes");
        text = TextOfLength(length);
        ASSERT_TRUE(Sign(signer, text));
        CFontInfo font;
        ASSERT_TRUE(signer.GetFontData(&font));
        fontLength = font.fontLength;
        state = SaveEmbeddedState(signer);
        ASSERT_TRUE(Verifies(state, text));
    }

    // Whether a holder that reads `changed` back finds `withText` verified.
    static bool Verifies(const Records& changed, std::u16string_view withText) {
        CCryptData reader;
        return SUCCEEDED(LoadEmbeddedState(reader, changed)) && reader.VerifyInkmark(withText, TRUE, nullptr);
    }

    // Every byte of `range` of record `record`, one at a time, flipped in its lowest bit.
    void ExpectNoByteVerifies(size_t record, const Range& range) {
        SCOPED_TRACE(range.what);
        for (size_t at = range.first; at < range.last; ++at) {
            Records changed = state;
            changed[record][at] ^= 0x01;
            EXPECT_FALSE(Verifies(changed, text)) << "byte " << at;
        }
    }

    RecordingTrust noTrust{0};
    std::u16string text;
    size_t fontLength = 0;
    Records state;
};

} // namespace

TEST_F(Tamper, TextChangedAnywhereSignedIsInvalid) {
    SignText(100000);
    std::vector<size_t> positions = {0, 31998, 31999, 32000, 32001, 63999, 64000, 95999, 96000, 99999};
    std::mt19937 random(27);
    for (int i = 0; i < 20; ++i)
        positions.push_back(std::uniform_int_distribution<size_t>(0, text.size() - 1)(random));
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, state), S_OK);
    for (size_t at : positions) {
        for (const bool zero : {false, true}) {
            SCOPED_TRACE(testing::Message() << "unit " << at << (zero ? " set to 0" : " xor 1"));
            std::u16string changed = text;
            changed[at] = zero ? u'\0' : char16_t(changed[at] ^ 1);
            EXPECT_FALSE(reader.VerifyInkmark(changed, FALSE, nullptr));
            EXPECT_EQ(LastEvent(reader), DWORD(CSignEvent::kInvalid));
        }
    }
    EXPECT_TRUE(reader.VerifyInkmark(text, FALSE, nullptr));
    EXPECT_EQ(LastEvent(reader), DWORD(CSignEvent::kVerified));
}

TEST_F(Tamper, PiecesOutOfPlaceAreInvalid) {
    SignText(4 * 32000);
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, state), S_OK);
    const std::vector<Bytes> signatures = SignaturesOf(reader);
    ASSERT_EQ(signatures.size(), 4u);
    auto piece = [&](size_t i) { return text.substr(i * 32000, 32000); };
    const struct {
        const char* what;
        std::u16string text;
        std::vector<Bytes> signatures;
    } cases[] = {
        {"last piece dropped", piece(0) + piece(1) + piece(2), signatures},
        {"last piece dropped with its signature",
         piece(0) + piece(1) + piece(2),
         {signatures[0], signatures[1], signatures[2]}},
        {"last piece's copy appended with its signature",
         text + piece(3),
         {signatures[0], signatures[1], signatures[2], signatures[3], signatures[3]}},
        {"two pieces swapped with their signatures",
         piece(0) + piece(2) + piece(1) + piece(3),
         {signatures[0], signatures[2], signatures[1], signatures[3]}},
        {"a middle piece removed with its signature",
         piece(0) + piece(2) + piece(3),
         {signatures[0], signatures[2], signatures[3]}},
        {"the signatures alone reordered",
         text,
         {signatures[1], signatures[0], signatures[2], signatures[3]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSignatures(reader, c.signatures);
        EXPECT_FALSE(reader.VerifyInkmark(c.text, TRUE, nullptr));
    }
    SetSignatures(reader, signatures);
    EXPECT_TRUE(reader.VerifyInkmark(text, TRUE, nullptr));
}

TEST_F(Tamper, SignedStateChangedNeverVerifies) {
    SignText(70000);
    const ObjectRecordLayout object = LayoutOf(state[kInkmarkObject], 3);
    ExpectNoByteVerifies(kInkmarkObject, object.signatureLength);
    ExpectNoByteVerifies(kInkmarkObject, object.pieceNumber);
    ExpectNoByteVerifies(kInkmarkObject, object.pieceCount);
    ExpectNoByteVerifies(kInkmarkObject, object.pieceList);
    // The font's bytes (enciphered last in its record) and the session key that deciphers them. The
    // exchange pair is not read by verification, which takes the signer certificate's public key.
    ExpectNoByteVerifies(kFont, {"font bytes", state[kFont].size() - fontLength, state[kFont].size()});
    const size_t faceAt = 6 + 9 + 8;
    ExpectNoByteVerifies(kFont, {"face name", faceAt, faceAt + DwordAt(state[kFont], faceAt - 4)});
    for (const Range& range : UserDataShown(state[kUserData]))
        ExpectNoByteVerifies(kUserData, range);
    ExpectNoByteVerifies(kInkmarkObject, object.notes);
    ExpectNoByteVerifies(kInkmarkObject, object.stationId);
    // All of the drawing but its class header's schema word, which a reader takes whatever it says.
    ExpectNoByteVerifies(kDrawing, {"drawing", 4, state[kDrawing].size()});
    ExpectNoByteVerifies(kKeySet, EncipheredSessionKey(state[kKeySet]));
    const auto [beforeHashLength, afterHashLength] = SignerCertificate(state[kChain]);
    ExpectNoByteVerifies(kChain, beforeHashLength);
    ExpectNoByteVerifies(kChain, afterHashLength);
    // A whole-text signature in place of the pieces.
    Records whole = state;
    whole[kInkmarkObject][object.signatureLength.first] = 4;
    EXPECT_FALSE(Verifies(whole, text));
}

TEST_F(Tamper, UnsignedByDesign) {
    SignText(40000);
    const ObjectRecordLayout object = LayoutOf(state[kInkmarkObject], 2);
    // The key location, which the holder and the next signing rewrite.
    ASSERT_GT(object.keyLocation.last, object.keyLocation.first + 1);
    Records changed = state;
    changed[kInkmarkObject][object.keyLocation.last - 1] ^= 0x01;
    EXPECT_TRUE(Verifies(changed, text));
    // What the inkmark gathers after signing: a reader's verification, the document's identifiers, and the
    // name of the document the host holds it in now, which becomes the signed one only at the next signing.
    CCryptData reader;
    ASSERT_EQ(LoadEmbeddedState(reader, state), S_OK);
    ASSERT_TRUE(reader.VerifyInkmark(text, FALSE, nullptr));
    ASSERT_TRUE(reader.AddSignID(12345));
    reader.SetMonikerName("another.doc");
    CCryptData again;
    ASSERT_EQ(LoadEmbeddedState(again, SaveEmbeddedState(reader)), S_OK);
    EXPECT_TRUE(again.VerifyInkmark(text, TRUE, nullptr));
    EXPECT_EQ(again.GetMonikerName(), CString("contract.doc"));
    EXPECT_EQ(LastEvent(again), DWORD(CSignEvent::kVerified));
}
