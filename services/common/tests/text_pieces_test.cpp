// Cutting a text into signed pieces and what binds each piece to its place.
#include "corvane/services/common/text_pieces.h"

#include <gtest/gtest.h>

using namespace corvane::services;

namespace {

// Returns the piece lengths and checks on the way that the pieces join up: each offset must equal
// the sum of the lengths before it, and the final sum must be the text's size, so no unit is
// skipped or taken twice.
std::vector<size_t> lengthsOf(const std::u16string& text) {
    std::vector<size_t> lengths;
    size_t next = 0;
    for (const TextPiece& piece : CutTextPieces(text)) {
        EXPECT_EQ(piece.offset, next);
        next += piece.length;
        lengths.push_back(piece.length);
    }
    EXPECT_EQ(next, text.size());
    return lengths;
}

} // namespace

// An empty text is expected to give one piece of length 0, not an empty list. An exact multiple
// gives no empty piece at the end: 64000 units make two pieces.
TEST(TextPieces, CutsAtThirtyTwoThousandUnits) {
    const struct {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {32000, {32000}},
        {32001, {32000, 1}},
        {64000, {32000, 32000}},
        {64001, {32000, 32000, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lengthsOf(std::u16string(c.length, u'a')), c.pieces) << c.length;
}

TEST(TextPieces, NeverSplitsASurrogatePair) {
    // A pair across the cut moves whole into the next piece.
    std::u16string text(31999, u'a');
    // The pair takes units 31999 and 32000, counted from 0, so a cut at 32000 would fall between
    // its halves. The first piece ends one unit early, and the second holds the pair and the "b",
    // 3 units.
    text += u"\U0001F58B";
    text += u"b";
    EXPECT_EQ(lengthsOf(text), (std::vector<size_t>{31999, 3}));
    // A pair that ends exactly at the cut stays; a lone high surrogate there is cut as any unit.
    std::u16string ending(31998, u'a');
    // Here the pair takes units 31998 and 31999, so the cut at 32000 falls just behind it and
    // leaves only the "c".
    ending += u"\U0001F58Bc";
    EXPECT_EQ(lengthsOf(ending), (std::vector<size_t>{32000, 1}));
    std::u16string lone(31999, u'a');
    // The high surrogate is unit 31999 and a plain "z" follows, so there is no pair to keep whole
    // and the first piece stays at 32000.
    lone += char16_t(0xD83D);
    lone += u"zz";
    EXPECT_EQ(lengthsOf(lone), (std::vector<size_t>{32000, 2}));
}

// The SHA-256 of "ab" as UTF-16LE (61 00 62 00), as `openssl dgst -sha256` gives it.
constexpr const char* kAbDigest = "8fb20ef63ced4145fc2e983ffe597d1dcff39154c3bf21f0fa9dde6a0c50fdc9";

// Lower-case digits, as in kAbDigest and in the prefix expected from X509PieceText.
std::string hexOf(std::span<const BYTE> digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const BYTE byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

// Widens char by char, which is right only for ASCII; the prefixes below hold nothing else.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(TextPieces, EveryPieceBindsTheWholeTextsDigestAndTheShownRecords) {
    const TextDigest ab = WholeTextDigest(u"ab");
    EXPECT_EQ(hexOf(ab), kAbDigest);
    EXPECT_NE(WholeTextDigest(u"ab"), WholeTextDigest(u"ba"));
    // Rising byte values make a shifted or reordered digest fail the comparisons below.
    RecordsDigest shown{};
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i] = BYTE(0xE0 + i);

    const std::vector<BYTE> font = {0xAA, 0xBB, 0xCC};
    // After the font bytes come two numbers of four bytes each, lowest byte first: 1 becomes 1 0 0
    // 0 and 0x01020304 becomes 4 3 2 1. The whole text's digest follows.
    std::vector<BYTE> earlier = {0xAA, 0xBB, 0xCC, 1, 0, 0, 0, 4, 3, 2, 1};
    earlier.insert(earlier.end(), ab.begin(), ab.end());
    EXPECT_EQ(PieceSignCode(font, 1, 0x01020304, ab, nullptr), earlier);
    std::vector<BYTE> current = earlier;
    // The current form differs from the earlier one only by the records digest at the end.
    current.insert(current.end(), shown.begin(), shown.end());
    EXPECT_EQ(PieceSignCode(font, 1, 0x01020304, ab, &shown), current);

    // The piece's own text contains a colon and a slash, which shows that it follows the prefix
    // unescaped. With shown records, a slash and their digest go in before the prefix's colon.
    const std::string earlierPrefix = std::string("2/13/") + kAbDigest + ":";
    EXPECT_EQ(X509PieceText(2, 13, ab, nullptr, u"text: 1/2"), wide(earlierPrefix) + u"text: 1/2");
    const std::string prefix = std::string("2/13/") + kAbDigest + "/" + hexOf(shown) + ":";
    EXPECT_EQ(X509PieceText(2, 13, ab, &shown, u"text: 1/2"), wide(prefix) + u"text: 1/2");
}

TEST(TextPieces, OnlyTheCurrentFormIsSigned) {
    // Refused before the Security object is asked: a stand-in that is never called will do.
    PieceSigner signer;
    signer.security = reinterpret_cast<ISecurity*>(1);
    signer.form = PieceForm::Earlier;
    bool taken = false;
    EXPECT_EQ(SignTextPieces(signer, u"text",
                             [&taken](BYTE*, ULONG) {
                                 taken = true;
                                 return S_OK;
                             }),
              E_INVALIDARG);
    // The error code alone would not show whether the callback had already been given a signature.
    EXPECT_FALSE(taken);
}

TEST(TextPieces, SignableTexts) {
    EXPECT_TRUE(IsSignableText(u"", false));
    EXPECT_TRUE(IsSignableText(u"\u0416uk \U0001F58B", false));
    // The explicit length of 5 keeps the zero and what follows it; built from the bare literal,
    // the string would end at "ab".
    EXPECT_FALSE(IsSignableText(std::u16string(u"ab\0cd", 5), false));
    // With true the accepted characters are fewer: the euro sign passes, so the limit is not
    // Latin-1, but the Cyrillic letter below does not.
    EXPECT_TRUE(IsSignableText(u"Zahlung \u00FCber 100 \u20AC", true));
    EXPECT_FALSE(IsSignableText(u"\u0416uk", true));
    EXPECT_FALSE(IsSignableText(std::u16string(u"ab\0cd", 5), true));
}
