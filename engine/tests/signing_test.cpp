// Signing a document's text in pieces and verifying it: the pieces a text is cut into, the flags and history
// events each operation leaves, what each piece's signature binds (checked by the openssl command), and the
// failures that stop a signing.
#include "corvane/base/text.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"
#include "corvane/testing/scripted_runner.h"
#include "program.h"
#include "signing_fixture.h"

#include <cstring>
#include <fstream>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

using namespace corvane;
using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::testing::ScriptedRunner;

namespace {

using Bytes = std::vector<BYTE>;

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// openssl command can read it at once. Opening truncates, which lets one file name serve for every
// piece in turn.
void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The PEM public key of a key blob as the Security object exports it: an 8-byte header, "RSA1", the bit
// length, the public exponent, then the modulus, least significant byte first.
std::string PemOfPublicKeyBlob(const Bytes& blob) {
    // Each byte is widened to DWORD before its shift, so a high byte of 0x80 or more cannot run
    // into the sign of an int. The bytes 01 00 01 00 give 65537.
    auto dword = [&](size_t at) {
        return DWORD(blob[at]) | DWORD(blob[at + 1]) << 8 | DWORD(blob[at + 2]) << 16 |
               DWORD(blob[at + 3]) << 24;
    };
    // With the 8-byte header, "RSA1" lies at 8, the bit length at 12, the exponent at 16 and the
    // modulus at 20. A length of 1024 bits means 128 modulus bytes, at 20 to 147; the blob must
    // hold them all.
    const DWORD bits = dword(12);
    Bytes modulus(blob.begin() + 20, blob.begin() + 20 + bits / 8);
    // BN_bin2bn reads the most significant byte first, the reverse of the blob's order.
    std::reverse(modulus.begin(), modulus.end());
    BIGNUM* n = BN_bin2bn(modulus.data(), int(modulus.size()), nullptr);
    BIGNUM* e = BN_new();
    BN_set_word(e, dword(16));
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    // The builder only refers to the two numbers until OSSL_PARAM_BLD_to_param copies them, so
    // neither may be freed before that call.
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(context);
    EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params);
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key);
    char* text = nullptr;
    // The pointer leads into the BIO's own buffer, which has no closing NUL to rely on and goes
    // away with BIO_free. Hence the copy by length before anything is freed.
    const long length = BIO_get_mem_data(out, &text);
    std::string pem(text, size_t(length));
    BIO_free(out);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    return pem;
}

Bytes Utf16Le(std::u16string_view text) {
    Bytes bytes;
    // Works on units, not characters: U+0391 becomes 91 03, and a surrogate pair becomes four
    // bytes, low byte first within each half.
    for (char16_t unit : text) {
        bytes.push_back(BYTE(unit));
        bytes.push_back(BYTE(unit >> 8));
    }
    return bytes;
}

void PutDword(Bytes& bytes, DWORD value) {
    // Least significant byte first, so 4 is appended as 04 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(value >> (8 * i)));
}

// `openssl dgst -sha1 -verify`: true for "Verified OK".
bool OpensslVerifies(const std::filesystem::path& key, const std::filesystem::path& signature,
                     const std::filesystem::path& data) {
    // Takes the public key as a PEM file and the signature most significant byte first; a
    // signature as the inkmark stores it has to be reversed by the caller.
    const auto run =
        corvane::services::testing::runProgram({"openssl", "dgst", "-sha1", "-verify", key.string(),
                                                "-signature", signature.string(), data.string()});
    return run.exitCode == 0 && run.output.find("Verified OK") != std::string::npos;
}

// Adds nothing to the fixture; it gives these tests the suite name Signing.
class Signing : public SigningTest {};

} // namespace

TEST_F(Signing, PiecesOfEachLengthSignAndVerify) {
    // The lengths lie on both sides of each cut at 32000 units: 32000 still fits one piece and
    // 32001 needs a second piece of one unit. An empty text is signed too, as one piece.
    const struct {
        size_t length;
        size_t pieces;
    } cases[] = {{0, 1}, {1, 1}, {32000, 1}, {32001, 2}, {64000, 2}, {64001, 3}};
    // One signer signs all six texts, so the counts also show that a signing replaces the earlier
    // pieces: the second text would otherwise leave two signatures instead of one.
    CCryptData signer;
    MakeAndOpen(signer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string text = TextOfLength(c.length);
        ASSERT_TRUE(Sign(signer, text));
        EXPECT_EQ(signer.GetPieceSignatures()->GetCount(), c.pieces);
        // A fresh reader for each length, so its result and last event can only come from the
        // state just carried over.
        CCryptData reader;
        Carry(signer, reader);
        EXPECT_TRUE(reader.VerifyInkmark(text, FALSE, nullptr));
        EXPECT_EQ(LastEvent(reader), DWORD(CSignEvent::kVerified));
    }
}

TEST_F(Signing, FlagsAndEventsOfEachOperation) {
    CCryptData ink;
    MakeAndOpen(ink);
    const std::u16string text = TextOfLength(40000);
    // Events are counted from here because opening the inkmark may have left some of its own.
    const size_t before = EventCount(ink);

    ASSERT_TRUE(Sign(ink, text));
    EXPECT_TRUE(ink.TakeSignedFlag());
    // Taking the flag also clears it, so one signing is reported once.
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_TRUE(ink.IsChainValid());
    EXPECT_TRUE(ink.IsCertificateInTime());
    EXPECT_TRUE(ink.GetTokenCheckResult());
    // Signing sets the chain, time and token results but does not count as a verification; that
    // flag changes only with the VerifyInkmark call further down.
    EXPECT_FALSE(ink.IsVerificationDone());
    EXPECT_EQ(ink.GetKeyLocation(), CString(path.c_str()));
    CString station;
    ASSERT_TRUE(GetSigningStationId(station));
    EXPECT_EQ(ink.GetStationId(), station);
    EXPECT_EQ(EventCount(ink), before + 1);
    EXPECT_EQ(LastEvent(ink), DWORD(CSignEvent::kSigned));
    EXPECT_EQ(ink.GetSign()->GetEncipheredKey(), nullptr) << "the key is read again at the next log-in";

    // Starts at -1 so that the 0 expected below must have been written by the log-in.
    int messageId = -1;
    ASSERT_TRUE(ink.Login(text, kPassword, path.c_str(), &messageId, FALSE, nullptr));
    EXPECT_EQ(messageId, 0);
    EXPECT_TRUE(ink.IsChainValid());
    EXPECT_TRUE(ink.GetTokenCheckResult());
    EXPECT_EQ(EventCount(ink), before + 1);

    // Quietly verified: the flags, no event.
    EXPECT_TRUE(ink.VerifyInkmark(text, TRUE, nullptr));
    EXPECT_TRUE(ink.IsVerificationDone());
    EXPECT_TRUE(ink.IsVerified());
    EXPECT_EQ(EventCount(ink), before + 1);
    // A failed text leaves the chain result alone: the two are separate answers, and only
    // IsVerified turns false.
    EXPECT_FALSE(ink.VerifyInkmark(text + u"!", TRUE, nullptr));
    EXPECT_FALSE(ink.IsVerified());
    EXPECT_TRUE(ink.IsChainValid());
    EXPECT_EQ(EventCount(ink), before + 1);
    // Aloud: "Verified" and "Invalid".
    EXPECT_TRUE(ink.VerifyInkmark(text, FALSE, nullptr));
    EXPECT_EQ(LastEvent(ink), DWORD(CSignEvent::kVerified));
    EXPECT_FALSE(ink.VerifyInkmark(text + u"!", FALSE, nullptr));
    EXPECT_EQ(LastEvent(ink), DWORD(CSignEvent::kInvalid));
    // One event for the signing and one for each of the two verifications aloud; the log-in and
    // the quiet ones added none.
    EXPECT_EQ(EventCount(ink), before + 3);
    EXPECT_FALSE(ink.TakeSignedFlag());
}

TEST_F(Signing, EachPieceHoldsForOpensslWithItsPlaceBound) {
    // Every byte 0x80..0x9F of the code page, the five it leaves undefined included.
    std::string ansi(100000, ' ');
    // The remainder runs from 0 to 31, so the bytes repeat 0x80 to 0x9F. All 100000 must convert
    // to one unit each for the piece count below to hold: three pieces of 32000 and one of 4000.
    for (size_t i = 0; i < ansi.size(); ++i)
        ansi[i] = char(0x80 + i % 32);
    const std::u16string text = ansiToWide(ansi);
    CCryptData ink;
    MakeAndOpen(ink);
    ASSERT_TRUE(Sign(ink, text));
    CSignHashList* pieces = ink.GetPieceSignatures();
    ASSERT_EQ(pieces->GetCount(), 4u);

    ICertificate* signerCertificate = nullptr;
    // The index counts from 0 down the chain, so 2 is the third certificate, whose key must match
    // the signatures.
    ASSERT_EQ(ink.GetCertificateList()->GetCertificateByIndex(2, &signerCertificate), S_OK);
    void* publicKey = nullptr;
    DWORD publicKeyLength = 0;
    ASSERT_TRUE(GetCertFieldBytes(signerCertificate, "Public Key", &publicKey, &publicKeyLength));
    const Bytes blob(static_cast<BYTE*>(publicKey), static_cast<BYTE*>(publicKey) + publicKeyLength);
    // The field's bytes come from the COM task allocator and belong to this test; the copy in blob
    // is taken before they are released.
    CoTaskMemFree(publicKey);
    // TMPDIR has to be set when the tests run, as a path cannot be built from a null pointer.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR"));
    const std::filesystem::path key = folder / "signer.pem";
    const std::string pem = PemOfPublicKeyBlob(blob);
    WriteFile(key, Bytes(pem.begin(), pem.end()));
    CFontInfo font;
    ASSERT_TRUE(ink.GetFontData(&font));

    // Every piece binds the whole text through its SHA-256, and what the inkmark shows through its digest.
    const Bytes whole = Utf16Le(text);
    Bytes wholeDigest(32);
    EVP_Digest(whole.data(), whole.size(), wholeDigest.data(), nullptr, EVP_sha256(), nullptr);
    // Read after the signing, yet it must equal what the signing bound. So signing may not change
    // anything that goes into this digest.
    const corvane::services::RecordsDigest shown = ink.GetShownDigest();
    ASSERT_TRUE(pieces->MoveFirst());
    for (DWORD index = 0; index < 4; ++index, pieces->MoveNext()) {
        SCOPED_TRACE(index);
        // The order is part of the signed format: font bytes, piece index from 0, piece count,
        // text digest, shown digest, then the piece's own text. Index and count keep a piece from
        // being moved, repeated or dropped unnoticed. A change to this layout makes signatures
        // made earlier fail.
        Bytes signed_(font.fontBytes, font.fontBytes + font.fontLength);
        PutDword(signed_, index);
        PutDword(signed_, 4);
        signed_.insert(signed_.end(), wholeDigest.begin(), wholeDigest.end());
        signed_.insert(signed_.end(), shown.begin(), shown.end());
        // substr stops at the end of the text, so index 3 starts at unit 96000 and yields the
        // remaining 4000 units, or 8000 bytes.
        const Bytes piece = Utf16Le(std::u16string_view(text).substr(index * 32000, 32000));
        signed_.insert(signed_.end(), piece.begin(), piece.end());
        WriteFile(folder / "piece.bin", signed_);
        BYTE* bytes = nullptr;
        const DWORD length = pieces->GetCurrent()->GetData(&bytes);
        Bytes signature(bytes, bytes + length);
        std::reverse(signature.begin(), signature.end()); // stored least significant byte first
        WriteFile(folder / "piece.sig", signature);
        EXPECT_TRUE(OpensslVerifies(key, folder / "piece.sig", folder / "piece.bin"));
        // One flipped bit must make the command refuse, which shows that the success above depends
        // on the signature and not on how the command was called.
        signature[signature.size() / 2] ^= 0x01;
        WriteFile(folder / "piece.sig", signature);
        EXPECT_FALSE(OpensslVerifies(key, folder / "piece.sig", folder / "piece.bin"));
    }
}

TEST_F(Signing, WrongPasswordSignsNothing) {
    CCryptData ink;
    MakeAndOpen(ink);
    ScriptedRunner runner;
    // The box opens inside Sign, so it must be expected beforehand; Done then confirms that it
    // really came.
    runner.ExpectMessageBox(LoadEngineString(ids::kCantGetPrivateKey));
    EXPECT_FALSE(Sign(ink, u"text", "Secret 2"));
    EXPECT_TRUE(runner.Done());
    EXPECT_TRUE(ink.GetPieceSignatures()->IsEmpty());
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_NE(LastEvent(ink), DWORD(CSignEvent::kSigned));
}

TEST_F(Signing, FailingTokenCheckShowsItsMessageAndSignsNothing) {
    // Bound to a Windows product ID that this computer does not have.
    CCardNumberList bindings;
    auto* value = static_cast<BYTE*>(CoTaskMemAlloc(8));
    // Seven characters and the closing NUL make the 8 bytes given to Set as well.
    std::memcpy(value, "00000-0", 8);
    auto* binding = new CCardNumber;
    binding->Set(value, 8, "another desk", TOKEN_PRODUCT_ID, 0);
    ASSERT_TRUE(bindings.Add(binding));
    corvane::testing::SignerSpec spec;
    // The spec keeps only a pointer, so the list must live until MakeAndOpen has written the file.
    spec.tokens = &bindings;
    CCryptData ink;
    MakeAndOpen(ink, spec);

    ScriptedRunner runner;
    std::string shown;
    // The handler keeps the text rather than expecting a fixed one, since the message is known
    // only afterwards, from GetLastError.
    runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest& request) {
        shown = request.text;
        return IDOK;
    });
    EXPECT_FALSE(Sign(ink, u"text"));
    EXPECT_TRUE(runner.Done());
    EXPECT_FALSE(ink.GetTokenCheckResult());
    ASSERT_NE(ink.GetLastError(), 0);
    EXPECT_EQ(shown, LoadEngineString(UINT(ink.GetLastError())));
    EXPECT_TRUE(ink.GetPieceSignatures()->IsEmpty());
    EXPECT_EQ(ink.GetTokens()->GetCount(), 0) << "the bindings are read again at the next log-in";

    int messageId = 0;
    // The log-in reads the bindings from the file again and fails for the token alone: the chain
    // still counts as valid, so callers must look at both results.
    EXPECT_FALSE(ink.Login(u"text", kPassword, path.c_str(), &messageId, FALSE, nullptr));
    EXPECT_EQ(UINT(messageId), ids::kNoValidToken);
    EXPECT_FALSE(ink.GetTokenCheckResult());
    EXPECT_TRUE(ink.IsChainValid());
}

// A text holding a NUL is refused with what is wrong with it, in signing, in the log-in's test signing and in
// verifying, never as a fault of the security component.
TEST_F(Signing, TextHoldingANulIsRefusedSayingSoAndNeverVerifies) {
    CCryptData ink;
    MakeAndOpen(ink);
    // The length is given because a construction from the pointer alone would stop at the NUL and
    // yield "signed". The 15 units are 6, the NUL and 8.
    const std::u16string withNul(u"signed\0unsigned", 15);
    const size_t events = EventCount(ink);
    ScriptedRunner runner;
    runner.ExpectMessageBox(LoadEngineString(ids::kTextHoldsNul));
    EXPECT_FALSE(Sign(ink, withNul));
    EXPECT_TRUE(runner.Done());
    EXPECT_TRUE(ink.GetPieceSignatures()->IsEmpty());
    EXPECT_EQ(EventCount(ink), events) << "no signing is recorded";
    int messageId = 0;
    EXPECT_FALSE(ink.Login(withNul, kPassword, path.c_str(), &messageId, FALSE, nullptr));
    EXPECT_EQ(UINT(ink.GetLastError()), ids::kTextHoldsNul);

    // Signs exactly the part before the NUL. A verifier that stopped reading there would accept
    // both texts below, so their refusal shows that the whole length is looked at.
    ASSERT_TRUE(Sign(ink, u"signed"));
    EXPECT_TRUE(ink.VerifyInkmark(u"signed", TRUE, nullptr));
    for (const std::u16string& text : {std::u16string(u"signed\0", 7), withNul}) {
        EXPECT_FALSE(ink.VerifyInkmark(text, TRUE, nullptr));
        EXPECT_EQ(UINT(ink.GetLastError()), ids::kTextHoldsNul);
    }
}

TEST_F(Signing, CharactersOutsideTheCodePageSignAsThemselves) {
    CCryptData ink;
    MakeAndOpen(ink);
    // The last character lies beyond U+FFFF and takes two units, so a surrogate pair is signed as
    // well.
    const std::u16string greek = u"\u0391\u03B8\u03AE\u03BD\u03B1 \U0001F58B";
    ASSERT_TRUE(Sign(ink, greek));
    EXPECT_TRUE(ink.VerifyInkmark(greek, TRUE, nullptr));
    // Another letter the code page lacks must not read as the same '?'.
    std::u16string other = greek;
    // Replaces U+03B8 by U+03B9, keeping the length, so only the letter itself can make the
    // verification fail.
    other[1] = u'\u03B9';
    EXPECT_FALSE(ink.VerifyInkmark(other, TRUE, nullptr));
}

TEST_F(Signing, OtherMasterVerifiesAfterTheSwitch) {
    corvane::testing::SignerSpec spec;
    // Puts the signer's chain under the second master of the signing world, not the one the other
    // tests use.
    spec.underOtherMaster = true;
    CCryptData ink;
    MakeAndOpen(ink, spec);
    const std::u16string text = TextOfLength(1000);
    // The log-in switches the list to the chain's master; signing then finds it in place.
    int messageId = 0;
    ASSERT_TRUE(ink.Login(text, kPassword, path.c_str(), &messageId, FALSE, nullptr));
    ASSERT_TRUE(Sign(ink, text));

    CCryptData reader;
    // The reader has had no log-in of its own, so this shows that the embedded state is enough to
    // verify under that master.
    Carry(ink, reader);
    EXPECT_TRUE(reader.VerifyInkmark(text, FALSE, nullptr));
    EXPECT_TRUE(reader.IsChainValid());
}
