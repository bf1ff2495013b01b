// The signature data records: their bytes at the edges the engine's reader meets (lists, counts, the empty
// piece list, the whole-text signature, the engine's font form), and what a bad record gives: the right
// result and a part that keeps its values.
#include "corvane/com/object.h"
#include "corvane/services/results.h"
#include "security_object.h"
#include "signature_records.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace corvane;
using namespace corvane::services;

namespace {

using Bytes = std::vector<BYTE>;

// Stops at the first zero byte and leaves the terminator out, as the records hold text by length.
Bytes ascii(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Low byte first: 0x55 becomes 55 00 00 00, and 0xFFFF becomes FF FF 00 00.
Bytes dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The form in which a class first appears: the word 0xFFFF, the schema word, the name's length as
// a word, then the name without a terminator. "CHash" gives FF FF 01 00 05 00 and five letters.
// Only the low byte of the schema is written, so it must stay below 256.
Bytes header(const char* name, WORD schema = 1) {
    return concat({{0xFF, 0xFF, BYTE(schema), 0, BYTE(std::strlen(name)), 0}, ascii(name)});
}

// Text behind a one-byte length, enough for the short texts used here. "ann" gives 03 and three
// letters; an empty text is a single 0 byte.
Bytes packed(const char* text) {
    return concat({{BYTE(std::strlen(text))}, ascii(text)});
}

// Copies the record's bytes and frees the buffer the part allocated. Clearing the record
// afterwards keeps the freed pointer from being used again.
Bytes taken(RAW_SIGNDATA& record) {
    Bytes bytes(record.lpData, record.lpData + record.dwSize);
    CoTaskMemFree(record.lpData);
    record = RAW_SIGNDATA{};
    return bytes;
}

// Saves a part without a Security object, or with one.
template <class Part> Bytes save(const Part& part) {
    RAW_SIGNDATA record{};
    EXPECT_EQ(part.SaveToRecord(&record), S_OK);
    return taken(record);
}

// The record only borrows `bytes`, which ends with this call, so a part must copy whatever it
// keeps.
template <class Part> HRESULT load(Part& part, Bytes bytes) {
    RAW_SIGNDATA record{ULONG(bytes.size()), bytes.data(), 0};
    return part.LoadFromRecord(&record);
}

CSignEvent event(DWORD time, const char* user, DWORD code, const char* computer = "",
                 const char* token = "") {
    CSignEvent made(code);
    made.time = time;
    made.userName = user;
    made.computerName = computer;
    made.tokenText = token;
    return made;
}

// An event as schema 2 lays it out: user, time, code, then the computer and the token, each behind
// a present word of 1. An empty text still has its present word, followed by the length 0.
Bytes eventPayload(DWORD time, const char* user, DWORD code, const char* computer, const char* token) {
    return concat(
        {packed(user), dword(time), dword(code), dword(1), packed(computer), dword(1), packed(token)});
}

// Returns a raw pointer that the tests hand to Add and never delete themselves.
CHash* hash(Bytes signature) {
    auto* made = new CHash;
    made->signature = std::move(signature);
    return made;
}

// Holds one Security object for the parts whose records need it. CreateData has to come before any
// keyed save: an object without it refuses to encipher, as MissingArgumentsAndOtherClasses shows.
class SignatureRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ((makeObject<ISecurity, CSecurity>(security, &module)), S_OK);
        ASSERT_EQ(security->CreateData(ALL_SECURITY_DATA), S_OK);
    }
    void TearDown() override {
        security.reset();
        EXPECT_EQ(module.count(), 0);
    }
    // Like save, for parts that take a Security object. loadKeyed passes the same object, so both
    // directions work with the same session data.
    template <class Part> Bytes saveKeyed(const Part& part) {
        RAW_SIGNDATA record{};
        EXPECT_EQ(part.SaveToRecord(&record, security.get()), S_OK);
        return taken(record);
    }
    template <class Part> HRESULT loadKeyed(Part& part, Bytes bytes) {
        RAW_SIGNDATA record{ULONG(bytes.size()), bytes.data(), 0};
        return part.LoadFromRecord(&record, security.get());
    }

    ModuleLock module;
    ComPtr<ISecurity> security;
};

// The list opens with its count as a word. The first event carries the full class header at schema
// 2; the others carry the word 0x8001, the flag 0x8000 plus 1 for the first class named in the
// record.
TEST_F(SignatureRecords, HistoryOfThreeEventsTakesOneNewClassHeaderThenReferences) {
    CSignEventList list;
    CSignEvent events[] = {event(100, "ann", 1, "desk", ""), event(200, "bob", 3, "", "Smartcard Serial #"),
                           event(300, "", 5)};
    for (const CSignEvent& e : events)
        ASSERT_TRUE(list.Add(new CSignEvent(e)));
    // The third event has neither computer nor token, yet both present words are expected as 1:
    // the writer marks them present even when they are empty.
    const Bytes bytes = save(list);
    EXPECT_EQ(bytes, concat({{3, 0},
                             header("CSignEvent", 2),
                             eventPayload(100, "ann", 1, "desk", ""),
                             {0x01, 0x80},
                             eventPayload(200, "bob", 3, "", "Smartcard Serial #"),
                             {0x01, 0x80},
                             eventPayload(300, "", 5, "", "")}));

    CSignEventList read;
    ASSERT_EQ(load(read, bytes), S_OK);
    ASSERT_EQ(read.GetCount(), 3u);
    ASSERT_TRUE(read.MoveFirst());
    for (const CSignEvent& expected : events) {
        // GetCurrent doesn't return the event type itself, so the cast relies on this list holding
        // nothing but events.
        const auto* got = static_cast<const CSignEvent*>(read.GetCurrent());
        EXPECT_EQ(got->time, expected.time);
        EXPECT_EQ(got->userName, expected.userName);
        EXPECT_EQ(got->eventCode, expected.eventCode);
        EXPECT_EQ(got->computerName, expected.computerName);
        EXPECT_EQ(got->tokenText, expected.tokenText);
        read.MoveNext();
    }
    // Saving what was read must give the same bytes, which also covers the parts of the layout
    // that the field checks don't look at.
    EXPECT_EQ(save(read), bytes);
}

// Three headers and what the reader makes of them: an older schema, a present word it doesn't
// know, and a class reference with an unexpected number.
TEST_F(SignatureRecords, EventsAreReadByTheSchemaTheirHeaderNames) {
    // Schema 1: user, time and code only; a second event follows at once.
    const Bytes older = concat({{2, 0},
                                header("CSignEvent", 1),
                                packed("ann"),
                                dword(7),
                                dword(1),
                                {0x01, 0x80},
                                packed("bob"),
                                dword(8),
                                dword(3)});
    CSignEventList list;
    // In schema 1 the bytes after the first code are already the next item's reference 0x8001 and
    // bob's length, not a present word. Both events arriving whole shows that the reader stopped
    // at the right place.
    ASSERT_EQ(load(list, older), S_OK);
    ASSERT_EQ(list.GetCount(), 2u);
    list.MoveFirst();
    list.MoveNext();
    EXPECT_EQ(static_cast<const CSignEvent*>(list.GetCurrent())->userName, "bob");

    // Schema 2 with a present word that is neither 0 nor 1: the event ends there, the word unread.
    const Bytes odd = concat({{1, 0}, header("CSignEvent", 2), packed("ann"), dword(7), dword(1), dword(9)});
    CSignEventList oddList;
    // The load succeeds although the four bytes of the 9 are left over at the end, so unread bytes
    // after the last event are no error.
    ASSERT_EQ(load(oddList, odd), S_OK);
    oddList.MoveFirst();
    EXPECT_EQ(static_cast<const CSignEvent*>(oddList.GetCurrent())->computerName, "");

    // Item headers after the first stand for the class already read, whatever their number.
    const Bytes anyTag = concat({{2, 0},
                                 header("CSignEvent", 2),
                                 eventPayload(1, "a", 1, "", ""),
                                 {0x05, 0x80},
                                 eventPayload(2, "b", 2, "", "")});
    CSignEventList tagged;
    // 0x8005 points at a fifth class where the record names only one, and it is still read as
    // CSignEvent.
    EXPECT_EQ(load(tagged, anyTag), S_OK);
    EXPECT_EQ(tagged.GetCount(), 2u);
}

// A signature length of 0 means that signatures by piece follow, announced by the class name
// "CSignHashList" and their number.
TEST_F(SignatureRecords, EmptyPieceListIsItsTagAndZeroWithNoCount) {
    CCryptData crypt;
    crypt.keyLocation = "C:\\ink.dmk";
    crypt.signerNotes = "notes";
    const Bytes bytes = save(crypt);
    // In order: signature length 0, key location, notes, reserved word, list tag, number of pieces
    // 0, the marker 1, and an empty station id. With pieces the list's own count would follow
    // their number; with none it is left out.
    EXPECT_EQ(bytes, concat({header("CCryptData"),
                             dword(0),
                             packed("C:\\ink.dmk"),
                             packed("notes"),
                             dword(0),
                             packed("CSignHashList"),
                             dword(0),
                             dword(1),
                             {0}}));
    CCryptData read;
    ASSERT_EQ(load(read, bytes), S_OK);
    EXPECT_EQ(read.keyLocation, crypt.keyLocation);
    EXPECT_EQ(save(read), bytes);
}

// A signature length other than 0 means one signature over the whole text. No list tag follows,
// and the marker comes directly after the reserved word.
TEST_F(SignatureRecords, WholeTextSignatureHasNoPieceList) {
    const Bytes bytes = concat({header("CCryptData"),
                                dword(3),
                                {9, 8, 7},
                                packed("P"),
                                packed(""),
                                dword(0x55),
                                dword(1),
                                packed("12345-OEM  01/01/2000")});
    CCryptData crypt;
    ASSERT_EQ(load(crypt, bytes), S_OK);
    EXPECT_EQ(crypt.signature, (Bytes{9, 8, 7}));
    EXPECT_EQ(crypt.pieceSignatures.GetCount(), 0u);
    EXPECT_EQ(crypt.reserved, 0x55u) << "the reserved word is kept";
    EXPECT_EQ(crypt.stationId, "12345-OEM  01/01/2000");
    EXPECT_EQ(save(crypt), bytes);

    // A record that ends before the marker keeps the station id, and is written back without one.
    const Bytes older =
        concat({header("CCryptData"), dword(3), {9, 8, 7}, packed("P"), packed(""), dword(0)});
    // Loads into the part that already holds a station id, to show that a missing marker leaves
    // the id alone. The part also remembers that there was no marker, so saving leaves out an id
    // it still holds.
    ASSERT_EQ(load(crypt, older), S_OK);
    EXPECT_EQ(crypt.stationId, "12345-OEM  01/01/2000");
    EXPECT_EQ(save(crypt), older);
}

// 0xFFFF is the first count a word can't hold, because that value is the sign that a dword count
// follows. One piece fewer, 0xFFFE, would still fit in the word.
TEST_F(SignatureRecords, PieceListOf65535TakesTheFiveByteCount) {
    CCryptData crypt;
    for (DWORD i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(crypt.pieceSignatures.Add(hash({BYTE(i), BYTE(i >> 8)})));
    const Bytes bytes = save(crypt);
    // The first 0xFFFF is the number of signatures; the word FF FF and the dword after it are the
    // list's own count. The first piece brings the full CHash header, the second the reference
    // 0x8002, as CCryptData was class 1 and CHash is class 2. Each piece is its length and its
    // bytes, here {0, 0} and {1, 0}.
    const Bytes start = concat({header("CCryptData"),
                                dword(0),
                                packed(""),
                                packed(""),
                                dword(0),
                                packed("CSignHashList"),
                                dword(0xFFFF),
                                {0xFF, 0xFF},
                                dword(0xFFFF),
                                header("CHash"),
                                dword(2),
                                {0, 0},
                                {0x02, 0x80},
                                dword(2),
                                {1, 0}});
    // Guards the next line, which would otherwise build an iterator past the end of a short
    // record.
    ASSERT_GT(bytes.size(), start.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(start.size())), start);
    CCryptData read;
    ASSERT_EQ(load(read, bytes), S_OK);
    EXPECT_EQ(read.pieceSignatures.GetCount(), 0xFFFFu);
    // Every piece holds its own index, so a lost or swapped one would change these bytes.
    EXPECT_EQ(save(read), bytes);
}

// The font is stored in its ANSI form of 60 bytes: five dwords, eight single bytes and a 32-byte
// face name, 20 + 8 + 32. In memory the face is UTF-16, so loading and saving convert it in
// opposite directions.
TEST_F(SignatureRecords, ObjectStatesTakeTheEnginesFontAndGiveItBack) {
    Bytes logFont =
        concat({dword(DWORD(-13)), dword(0), dword(0), dword(0), dword(700), {1, 0, 0, 0, 3, 2, 1, 34}});
    const Bytes face = ascii("Caf\xE9 Sans");
    logFont.insert(logFont.end(), face.begin(), face.end());
    // The name takes 9 of its 32 bytes. Filling the rest with zeros ends the name and brings the
    // font to its fixed size.
    logFont.resize(60, 0);
    const Bytes bytes =
        concat({header("CObjectState"), packed("VALID"), packed("Unsigned"), packed("INVALID"), logFont});
    CObjectState states;
    ASSERT_EQ(load(states, bytes), S_OK);
    EXPECT_EQ(states.verifiedText, u"VALID");
    // The height travels as the dword 0xFFFFFFF3 and must come back signed.
    EXPECT_EQ(states.font.lfHeight, -13);
    EXPECT_EQ(states.font.lfWeight, 700);
    EXPECT_EQ(states.font.lfPitchAndFamily, 34);
    // The byte 0xE9 of the ANSI name becomes U+00E9.
    EXPECT_EQ(std::u16string(states.font.lfFaceName), u"Caf\u00E9 Sans");
    EXPECT_EQ(save(states), bytes) << "the engine's 60-byte font is written back";
}

// Saves, loads and saves again for each of the three keyed parts. The second save can equal the
// first only if the same values give the same bytes under one Security object.
TEST_F(SignatureRecords, KeyedPartsReadBackWhatTheyWrote) {
    CUserData user;
    user.signerName = "Ann Signer";
    user.description = "";
    user.monikerName = "Doc1";
    user.created = 1000;
    // Above 0x7FFFFFFF, so treating the time as a signed number anywhere on the way would show.
    user.modified = 0xFFFFFFF0;
    user.publicKey = {1, 2, 3};
    user.passwordSignature = {4, 5};
    user.x509Signer = 1;
    const Bytes userBytes = saveKeyed(user);
    CUserData userRead;
    ASSERT_EQ(loadKeyed(userRead, userBytes), S_OK);
    EXPECT_EQ(userRead.signerName, user.signerName);
    EXPECT_EQ(userRead.monikerName, "Doc1");
    EXPECT_EQ(userRead.modified, 0xFFFFFFF0u);
    EXPECT_EQ(userRead.passwordSignature, user.passwordSignature);
    EXPECT_EQ(userRead.x509Signer, 1u) << "the X509-signer word is kept";
    EXPECT_EQ(saveKeyed(userRead), userBytes);

    CFontData font;
    font.faceName = u"Ink \u00E9";
    // 3000 bytes are far more than a one-byte length can express.
    font.fontBytes = Bytes(3000, 0x5A);
    const Bytes fontBytes = saveKeyed(font);
    CFontData fontRead;
    ASSERT_EQ(loadKeyed(fontRead, fontBytes), S_OK);
    EXPECT_EQ(fontRead.faceName, font.faceName);
    EXPECT_EQ(fontRead.fontBytes, font.fontBytes);
    EXPECT_EQ(saveKeyed(fontRead), fontBytes);

    CWatermark caption;
    caption.text = u"Signed by Ann";
    caption.useCaption = 1;
    caption.horizontalAlignment = 1;
    caption.colour = 0x00FF00;
    caption.font.lfHeight = 12;
    // 12 bytes are the five UTF-16 letters of "Arial" and their terminator.
    std::memcpy(caption.font.lfFaceName, u"Arial", 12);
    const Bytes captionBytes = saveKeyed(caption);
    // Line 0, the count 1 and the engine's default line 1: 16 + 2 * (8 + 28 + 60) + 4 + text bytes.
    EXPECT_EQ(captionBytes.size(), 16u + 2 * 96 + 4 + 14 + 1);
    CWatermark captionRead;
    ASSERT_EQ(loadKeyed(captionRead, captionBytes), S_OK);
    EXPECT_EQ(captionRead.text, caption.text);
    EXPECT_EQ(captionRead.colour, caption.colour);
    EXPECT_EQ(std::u16string(captionRead.font.lfFaceName), u"Arial");
    EXPECT_EQ(saveKeyed(captionRead), captionBytes);
}

TEST_F(SignatureRecords, CaptionCountsAreReadAsTheEngineReadsThem) {
    CWatermark caption;
    caption.text = u"A";
    caption.secondLine.text = "second";
    const Bytes full = saveKeyed(caption);
    const size_t countAt = 16 + 96 + 2;
    // Confirms the offset before the records below are cut and patched at it; a change of layout
    // stops the test here.
    ASSERT_EQ(Bytes(full.begin() + countAt, full.begin() + countAt + 4), dword(1));

    // No count at all: line 1 is kept as it was, and nothing is written after line 0.
    const Bytes lineZeroOnly(full.begin(), full.begin() + countAt);
    CWatermark older;
    older.secondLine.text = "kept";
    ASSERT_EQ(loadKeyed(older, lineZeroOnly), S_OK);
    EXPECT_EQ(older.secondLine.text, "kept");
    // The part remembers that its record had no count, so "kept" stays in memory and isn't
    // written.
    EXPECT_EQ(saveKeyed(older), lineZeroOnly);

    // A negative count reads no further line; a count of 2 is refused and changes nothing.
    Bytes negative = lineZeroOnly;
    const Bytes minusOne = dword(0xFFFFFFFF);
    negative.insert(negative.end(), minusOne.begin(), minusOne.end());
    CWatermark none;
    ASSERT_EQ(loadKeyed(none, negative), S_OK);
    // The count of -1 is written back as it was read, not turned into 0 or 1.
    EXPECT_EQ(saveKeyed(none), negative);
    Bytes two = full;
    // The count is stored low byte first, so changing this one byte turns 1 into 2.
    two[countAt] = 2;
    CWatermark refused;
    refused.text = u"mine";
    // E_OUTOFMEMORY is what these parts return for a malformed or short record, not only for a
    // failed allocation.
    EXPECT_EQ(loadKeyed(refused, two), E_OUTOFMEMORY);
    EXPECT_EQ(refused.text, u"mine");
}

TEST_F(SignatureRecords, MissingArgumentsAndOtherClasses) {
    CUserData user;
    EXPECT_EQ(user.LoadFromRecord(nullptr, security.get()), AMBR_E_MISSING_ARGUMENT);
    RAW_SIGNDATA record{};
    EXPECT_EQ(user.SaveToRecord(&record, nullptr), AMBR_E_MISSING_ARGUMENT);
    EXPECT_EQ(user.SaveToRecord(nullptr, security.get()), AMBR_E_MISSING_ARGUMENT);
    CObjectState states;
    EXPECT_EQ(states.SaveToRecord(nullptr), AMBR_E_MISSING_ARGUMENT);

    // A Security object without a session key refuses to encipher; its result is the record's.
    ComPtr<ISecurity> bare;
    // CreateData is left out on purpose, which is all that sets this object apart from the
    // fixture's.
    ASSERT_EQ((makeObject<ISecurity, CSecurity>(bare, &module)), S_OK);
    CFontData font;
    const HRESULT refused = font.SaveToRecord(&record, bare.get());
    // The cipher's own failure has to come through. E_OUTOFMEMORY is ruled out because it would
    // mean that the part had replaced it with its general result.
    EXPECT_TRUE(FAILED(refused) && refused != E_OUTOFMEMORY) << std::hex << refused;
    // A failed save leaves no buffer behind, so there is nothing for the caller to free.
    EXPECT_EQ(record.lpData, nullptr);

    const Bytes fontRecord = saveKeyed(font);
    user.signerName = "kept";
    // A well-formed record of another keyed class. The class is checked before any field is taken
    // over, so the signer name survives.
    EXPECT_EQ(loadKeyed(user, fontRecord), AMBR_E_WRONG_CLASS);
    EXPECT_EQ(user.signerName, "kept");
    // A reference in place of the part's header is taken as the class already seen.
    CObjectState referenced;
    // Three texts and a 60-byte font of zeros make up a whole CObjectState body, so only the
    // header is unusual.
    EXPECT_EQ(load(referenced, concat({{0x01, 0x80}, packed("a"), packed("b"), packed("c"), Bytes(60, 0)})),
              S_OK);
    EXPECT_EQ(referenced.invalidText, u"c");
}

// Loads every shorter prefix of a good record and expects a failure that leaves the part as it
// was: a part must read everything first and only then take the values over.
TEST_F(SignatureRecords, RecordsCutShortChangeNothing) {
    CCryptData crypt;
    ASSERT_TRUE(crypt.pieceSignatures.Add(hash({1, 2, 3})));
    ASSERT_TRUE(crypt.pieceSignatures.Add(hash({4})));
    crypt.stationId = "station";
    const Bytes bytes = save(crypt);
    CUserData user;
    user.signerName = "A";
    // The marker's offset, counted from the end: 4 bytes for the marker itself and 8 for the
    // packed "station", its length byte and seven letters. A cut exactly there would load as an
    // older record, so the loop stops before it.
    const Bytes userBytes = saveKeyed(user);
    // Every cut before the marker fails; a cut at or inside the station id is older or short.
    const size_t markerAt = bytes.size() - 4 - 8;
    for (size_t cut = 0; cut < markerAt; ++cut) {
        SCOPED_TRACE(cut);
        // A new part for each cut, so that nothing left by one load can hide what the next one
        // does.
        CCryptData read;
        read.keyLocation = "mine";
        EXPECT_EQ(load(read, Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(cut))), E_OUTOFMEMORY);
        EXPECT_EQ(read.keyLocation, "mine");
        // A cut inside the second piece comes after the first was read whole; that first piece
        // must not stay in the list.
        EXPECT_EQ(read.pieceSignatures.GetCount(), 0u);
    }
    // Covers the cuts that take off more than four bytes; shorter ones aren't tried. Only failure
    // is asked for, not a particular result.
    for (size_t cut = 0; cut + 4 < userBytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        CUserData read;
        read.signerName = "mine";
        EXPECT_TRUE(FAILED(loadKeyed(read, Bytes(userBytes.begin(), userBytes.begin() + ptrdiff_t(cut)))));
        EXPECT_EQ(read.signerName, "mine");
    }
}

// Three piece lists that are refused: a piece of length 0, two counts that disagree, and a wrong
// list tag.
TEST_F(SignatureRecords, ZeroLengthPieceSignaturesAreNotRead) {
    const Bytes bytes = concat({header("CCryptData"),
                                dword(0),
                                packed(""),
                                packed(""),
                                dword(0),
                                packed("CSignHashList"),
                                dword(1),
                                {1, 0},
                                header("CHash"),
                                dword(0)});
    CCryptData crypt;
    // A missing marker alone is accepted elsewhere, so the refusal comes from the piece length of
    // 0.
    EXPECT_EQ(load(crypt, bytes), E_OUTOFMEMORY);
    // The number of signatures must be the list's own count.
    const Bytes disagreeing = concat({header("CCryptData"),
                                      dword(0),
                                      packed(""),
                                      packed(""),
                                      dword(0),
                                      packed("CSignHashList"),
                                      dword(2),
                                      {1, 0},
                                      header("CHash"),
                                      dword(1),
                                      {7},
                                      dword(1),
                                      packed("")});
    // The record announces two signatures while its list counts one.
    EXPECT_EQ(load(crypt, disagreeing), E_OUTOFMEMORY);
    // The tag differs from the right one only in the case of its last letter, so the comparison is
    // exact.
    EXPECT_EQ(load(crypt, concat({header("CCryptData"), dword(0), packed(""), packed(""), dword(0),
                                  packed("CSignHashLisT"), dword(0)})),
              E_OUTOFMEMORY);
}

} // namespace
