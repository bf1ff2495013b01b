// The inkmark object's own record, the embedded state of a document around the caller's records, the
// small accessors, and the sign policy that the signer's certificate carries.
#include "corvane/engine/sign_policy.h"
#include "corvane/engine/string_ids.h"
#include "hash_items.h"
#include "inkmark_fixture.h"

#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Checks the inkmark object against bytes assembled by hand, which fixes the stored layout and not
// just the round trip. Dword, Text and Header build the expected bytes, and StoreRecord and
// LoadRecord pass one record through a single slot in either direction. The later tests use the
// object whole: its state across an array of slots, its accessors, and the policy read from its
// certificate chain. Numbers are stored low byte first, so 0x1234 becomes 34 12 00 00.
Bytes Dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// One length byte, then the characters with no terminator: "x" gives 01 78. The length is cut to a
// byte, so this suits short strings only.
Bytes Text(const char* text) {
    return Concat({{BYTE(std::strlen(text))}, Ascii(text)});
}

// The archive form of a class met for the first time: the tag FFFF, schema 1, then the name's
// length in two bytes and the name itself.
Bytes Header(const char* name) {
    return Concat({{0xFF, 0xFF, 1, 0, BYTE(std::strlen(name)), 0}, Ascii(name)});
}

// The object's record, alone in a slot.
Bytes StoreRecord(CCryptData& ink) {
    RAW_SIGNDATA slot{};
    DWORD index = 0;
    // One slot, starting at index 0. The call allocates the slot's data, so it is copied out and
    // then freed here.
    EXPECT_EQ(SerializePartToBlob(ink, *ink.GetContext(), &slot, &index, 1, FALSE), S_OK);
    Bytes bytes(slot.lpData, slot.lpData + slot.dwSize);
    CoTaskMemFree(slot.lpData);
    return bytes;
}

HRESULT LoadRecord(CCryptData& ink, Bytes bytes) {
    // The slot only points into the by-value copy of the bytes, which lives until the call
    // returns; nothing here comes from the task allocator.
    RAW_SIGNDATA slot{DWORD(bytes.size()), bytes.data(), 0};
    DWORD index = 0;
    return SerializePartToBlob(ink, *ink.GetContext(), &slot, &index, 1, TRUE);
}

class InkmarkObject : public InkmarkTest {};

TEST_F(InkmarkObject, PieceSignaturesStandInTheRecordOnlyWithoutAWholeTextSignature) {
    CCryptData ink;
    ink.SetSignerNotes("notes");
    ASSERT_TRUE(ink.GetPieceSignatures()->Add(NewHash({1, 2, 3})));
    ASSERT_TRUE(ink.GetPieceSignatures()->Add(NewHash({4})));
    const Bytes pieces = StoreRecord(ink);
    // In order: no whole-text signature, the path, the notes, the reserved word, then the piece
    // list. Its count stands twice, as a dword and again as two bytes. The first hash names its
    // class in full; the second has the short tag 0x8002, the flag 0x8000 with index 2, because
    // CCryptData took index 1 and CHash index 2. The last two items are a dword and the empty
    // station id.
    EXPECT_EQ(pieces, Concat({Header("CCryptData"),
                              Dword(0),
                              Text(""),
                              Text("notes"),
                              Dword(0),
                              Text("CSignHashList"),
                              Dword(2),
                              {2, 0},
                              Header("CHash"),
                              Dword(3),
                              {1, 2, 3},
                              {0x02, 0x80},
                              Dword(1),
                              {4},
                              Dword(1),
                              Text("")}));

    // A whole-text signature: no piece list; the reserved word and the station id come back as read.
    const Bytes whole = Concat({Header("CCryptData"),
                                Dword(3),
                                {7, 8, 9},
                                Text("C:\\x.dmk"),
                                Text(""),
                                Dword(0x1234),
                                Dword(1),
                                Text("12345-678-9012345-67890  03/04/2005")});
    CCryptData read;
    ASSERT_EQ(LoadRecord(read, whole), S_OK);
    EXPECT_EQ(read.GetSignatureLength(), 3u);
    EXPECT_EQ(read.GetReserved(), 0x1234u);
    EXPECT_EQ(read.GetStationId(), "12345-678-9012345-67890  03/04/2005");
    // Storing again must give the same bytes, so the reserved word survives although it is not 0.
    EXPECT_EQ(StoreRecord(read), whole);

    // A record that ends after the piece list keeps the station id and reads without error.
    const Bytes older = Concat(
        {Header("CCryptData"), Dword(0), Text(""), Text(""), Dword(0), Text("CSignHashList"), Dword(0)});
    // Read into the object that still holds the three signature bytes: they must go, while the
    // station id, absent from this record, stays.
    ASSERT_EQ(LoadRecord(read, older), S_OK);
    EXPECT_EQ(read.GetSignatureLength(), 0u);
    EXPECT_EQ(read.GetStationId(), "12345-678-9012345-67890  03/04/2005");

    // A record of another class changes nothing.
    const Bytes before = StoreRecord(ink);
    EXPECT_EQ(LoadRecord(ink, Concat({Header("CSignHashList"), Dword(0)})), E_FAIL);
    EXPECT_EQ(ink.GetLastError(), 61452);
    EXPECT_EQ(StoreRecord(ink), before);
    // Nor does a piece list whose number disagrees with its count.
    const Bytes disagreeing = Concat({Header("CCryptData"),
                                      Dword(0),
                                      Text("x"),
                                      Text(""),
                                      Dword(0),
                                      Text("CSignHashList"),
                                      Dword(2),
                                      {1, 0},
                                      Header("CHash"),
                                      Dword(1),
                                      {5},
                                      Dword(1),
                                      Text("")});
    // The dword says 2 and the two bytes after it say 1. The record's path is "x" where the object
    // has none, so the unchanged bytes below also show that no field was taken over before the
    // failure.
    EXPECT_EQ(LoadRecord(ink, disagreeing), E_FAIL);
    EXPECT_EQ(ink.GetLastError(), 61450);
    EXPECT_EQ(StoreRecord(ink), before);
}

TEST_F(InkmarkObject, EmbeddedStateFollowsTheCallersRecordsWithTheIdentifiersWhenASlotIsLeft) {
    CCryptData ink;
    Fill(ink, {.name = "plain"});
    ASSERT_TRUE(ink.GetPieceSignatures()->Add(NewHash({1, 2, 3})));
    // Added out of order, so that the 300 expected below is the highest id and not the last one
    // added.
    for (DWORD id : {300u, 100u, 200u})
        ASSERT_TRUE(ink.AddSignID(id));
    // The caller's own records, then the object's record, five of the keys part, chain, history, drawing.
    constexpr DWORD kCaller = 2;
    constexpr DWORD kState = 1 + 5 + 1 + 1 + 1;
    for (const bool slotLeft : {true, false}) {
        SCOPED_TRACE(slotLeft);
        // 2 + 9 + 1 = 12 slots with room for the identifiers, 11 without.
        const DWORD capacity = kCaller + kState + (slotLeft ? 1 : 0);
        std::vector<RAW_SIGNDATA> slots(capacity, RAW_SIGNDATA{});
        DWORD index = kCaller;
        ASSERT_EQ(ink.SerializeToBlobs(slots.data(), &index, capacity, FALSE), S_OK);
        // The index comes back as the first free slot, equal to the capacity in both runs. With 11
        // slots the identifiers are dropped and the call still returns S_OK, so the result does
        // not tell the caller they are missing.
        EXPECT_EQ(index, capacity);
        EXPECT_EQ(slots[0].lpData, nullptr) << "the caller's records are untouched";

        CCryptData read;
        // Storing moved the index to the end, so it is set back to the first slot after the
        // caller's own.
        index = kCaller;
        ASSERT_EQ(read.SerializeToBlobs(slots.data(), &index, capacity, TRUE), S_OK);
        EXPECT_EQ(read.GetPieceSignatures()->GetCount(), 1u);
        // Reading accepts an array that ends before the identifiers and leaves the list empty.
        EXPECT_EQ(read.GetSignIdList()->GetCount(), slotLeft ? 3 : 0);
        DWORD last = 0;
        EXPECT_EQ(read.GetLastSignID(&last), slotLeft);
        EXPECT_EQ(last, slotLeft ? 300u : 0u);
        EXPECT_TRUE(read.CheckPassword(kSignerPassword));
        EXPECT_TRUE(read.HasSignature());
        // The caller frees the slots. The two it left empty hold null, which CoTaskMemFree
        // ignores.
        for (RAW_SIGNDATA& slot : slots)
            CoTaskMemFree(slot.lpData);
    }
    // An array already full is left untouched.
    RAW_SIGNDATA full[1] = {};
    DWORD index = 1;
    EXPECT_EQ(ink.SerializeToBlobs(full, &index, 1, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(ink.GetLastError(), 61452);
    EXPECT_EQ(index, 1u);
}

TEST_F(InkmarkObject, Accessors) {
    CCryptData ink;
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_FALSE(ink.HasSignIDs());
    DWORD last = 0;
    EXPECT_FALSE(ink.GetLastSignID(&last));
    // The second 200 is reported as a success too but adds no entry, which is why the count is 3.
    for (DWORD id : {300u, 100u, 200u, 200u})
        EXPECT_TRUE(ink.AddSignID(id));
    ASSERT_EQ(ink.GetSignIdList()->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        DWORD id = 0;
        EXPECT_TRUE(ink.GetSignIDAt(i, &id));
        // The list is kept in ascending order: 100, 200, 300 for i = 0, 1, 2.
        EXPECT_EQ(id, DWORD(100 * (i + 1)));
    }
    EXPECT_TRUE(ink.GetLastSignID(&last));
    EXPECT_EQ(last, 300u);

    // An empty token list deciphers to nothing and leaves the caller's list alone.
    CCardNumberList out;
    AddPlainBindings(out);
    // The two plain bindings already in the list survive, as there is nothing to decipher and add.
    // The call with FALSE copies the stored list as it is, so the same two are replaced by none.
    EXPECT_TRUE(ink.GetTokenList(&out, TRUE, kSignerPassword));
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_TRUE(ink.GetTokenList(&out, FALSE, nullptr));
    EXPECT_EQ(out.GetCount(), 0);

    CFontInfo font;
    CUserInfo user;
    // Before anything is filled in, the getters return FALSE instead of handing out blank data.
    EXPECT_FALSE(ink.GetFontData(&font));
    EXPECT_FALSE(ink.GetUserData(&user));
    EXPECT_FALSE(ink.HasSignature());
    Fill(ink, {.name = "plain"});
    ASSERT_TRUE(ink.GetFontData(&font));
    EXPECT_EQ(font.faceName, "Inkmark Dana");
    EXPECT_EQ(font.fontLength, 600u);
    // Keys, font and certificates alone do not make a signature; the test above adds a piece
    // signature to the same kind of inkmark and gets TRUE.
    EXPECT_FALSE(ink.HasSignature()) << "no piece signature yet";
    ASSERT_TRUE(ink.GetUserData(&user));
    EXPECT_EQ(user.description, "for contracts");
    EXPECT_EQ(ink.GetCaptionLineCount(), 2);
    EXPECT_EQ(ink.GetCaptionLine(1)->text, "Signed with Corvane");
    EXPECT_EQ(ink.GetTokenTypes(), 0u);
    ICertificate* issuer = nullptr;
    EXPECT_TRUE(ink.GetIssuerCertificate(&issuer));
    EXPECT_NE(issuer, nullptr);
    EXPECT_FALSE(ink.IsX509CertList());
}

// The text put in the certificate, what GetCertificateSignPolicy returns for it, and the part
// GetSignPolicy picks as applying.
struct PolicyCase {
    const char* stored;
    const char* whole;
    const char* applying;
};

TEST_F(InkmarkObject, SignPolicyOfTheSignersCertificate) {
    // The tilde splits the text. With LetSigner:1 what follows the tilde applies, so the first row
    // gives "Doc:1,Norm:2#", and with no tilde nothing is left. With any other value, or none
    // after the colon, the text up to and including the tilde applies, or the whole text if it has
    // no tilde.
    const PolicyCase cases[] = {
        {"LetSigner:1,Doc:0,~Doc:1,Norm:2#", "LetSigner:1,Doc:0,~Doc:1,Norm:2#", "Doc:1,Norm:2#"},
        {"LetSigner:0,Doc:0,~Doc:1,Norm:2#", "LetSigner:0,Doc:0,~Doc:1,Norm:2#", "LetSigner:0,Doc:0,~"},
        {"LetSigner:0,Doc:1", "LetSigner:0,Doc:1", "LetSigner:0,Doc:1"},
        {"LetSigner:1,Doc:1", "LetSigner:1,Doc:1", ""},
        // Only the digit 1 lets the signer's part apply.
        {"LetSigner:x,~Doc:1#", "LetSigner:x,~Doc:1#", "LetSigner:x,~"},
        {"Doc:1,~Doc:0#LetSigner:", "Doc:1,~Doc:0#LetSigner:", "Doc:1,~"},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.stored);
        CCryptData ink;
        AddCertificates(ink.GetCertificateList(), 3);
        ICertificate* signer = nullptr;
        // Index 2, the third certificate of the chain, is the signer's, and the policy is looked
        // for there.
        ASSERT_EQ(ink.GetCertificateList()->GetCertificateByIndex(2, &signer), S_OK);
        EXPECT_FALSE(HasSignPolicyField(ink.GetCertificateList()));
        std::u16string name = u"Sign Policy";
        Bytes bytes = Ascii(c.stored);
        FIELD_MEDIUM field{};
        // The policy is stored as bytes with their count and no terminator. The record borrows the
        // vector's buffer, so it must not go to FreeFieldMedium.
        field.field_type = FT_LPBYTE;
        field.data_size = ULONG(bytes.size());
        field.lpBuffer = bytes.data();
        ASSERT_EQ(signer->AddField(name.data(), &field), S_OK);
        EXPECT_TRUE(HasSignPolicyField(ink.GetCertificateList()));
        CString policy;
        ASSERT_TRUE(GetCertificateSignPolicy(ink.GetCertificateList(), &policy, TRUE));
        EXPECT_EQ(policy, c.whole);
        ASSERT_TRUE(ink.GetSignPolicy(&policy));
        EXPECT_EQ(policy, c.applying);
    }
    // A chain of two, or a signer without the field, has no policy.
    CCryptData two;
    // Two certificates leave index 2 vacant. Adding one more below fills it, with a signer that
    // lacks the field, so both reasons for failing are met.
    AddCertificates(two.GetCertificateList(), 2);
    CString policy = "kept";
    EXPECT_FALSE(two.GetSignPolicy(&policy));
    AddCertificates(two.GetCertificateList(), 1);
    EXPECT_FALSE(two.GetSignPolicy(&policy));
    // Neither failure touches the caller's string.
    EXPECT_EQ(policy, "kept");
    EXPECT_FALSE(HasSignPolicyField(two.GetCertificateList()));
}

} // namespace
