// Piece signatures, identifiers and history: their records byte for byte, older and damaged layouts, the
// sorted identifier list and the history lines.
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/com/storage.h"
#include "corvane/engine/piece_signatures.h"
#include "corvane/engine/sign_events.h"
#include "corvane/engine/sign_ids.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "hash_items.h"
#include "record_bytes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Builds the raw heap object that AddSorted takes over. The caller keeps no pointer to it, because
// the list deletes a duplicate at once.
CSignID* NewId(DWORD id) {
    auto* item = new CSignID;
    item->SetId(id);
    return item;
}

// Reads by index until GetIdAt reports the end. That last failing call leaves the list's cursor on
// the last entry, so a test that cares where the cursor stands has to look before calling this.
std::vector<DWORD> Ids(CSignIDList& list) {
    std::vector<DWORD> ids;
    DWORD id = 0;
    for (int i = 0; list.GetIdAt(i, &id); ++i)
        ids.push_back(id);
    return ids;
}

// One history event in object form under the given schema: user, time, code, then `rest`.
Bytes EventRecord(WORD schema, const Bytes& rest) {
    // The layout is a word count of 1, then 0xFFFF for a class not met before in the archive, the
    // schema, the name length 10 and the name. The fields follow: user "ann" behind its length
    // byte, time 0x10 = 16 and code 3. The tests below expect exactly these values back. Only the
    // low byte of `schema` is written, so it has to stay below 256.
    return Concat({{0x01, 0x00, 0xFF, 0xFF},
                   {BYTE(schema), 0x00, 0x0A, 0x00},
                   Ascii("CSignEvent"),
                   {0x03},
                   Ascii("ann"),
                   {0x10, 0x00, 0x00, 0x00},
                   {0x03, 0x00, 0x00, 0x00},
                   rest});
}

// Gives a test an initialised COM apartment, for those that allocate with CoTaskMemAlloc or open a
// storage. Tests that need neither use plain TEST.
class PieceLists : public ::testing::Test {
protected:
    // SUCCEEDED rather than a comparison with S_OK, because CoInitializeEx answers S_FALSE when
    // the thread is initialised already, and that call has to be balanced by CoUninitialize too.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace

TEST(PieceSignatures, EmptyListIsTheTagAndAZeroCount) {
    CSignHashList list;
    EXPECT_EQ(Store(list), Concat({{0x0D}, Ascii("CSignHashList"), {0, 0, 0, 0}}));
    // One length byte, 13 letters and a four-byte count: 1 + 13 + 4 = 18.
    EXPECT_EQ(Store(list).size(), 18u);
}

// Stores three signatures, one of them empty, compares the bytes and reads them back. The number
// stands twice in the record: as a DWORD behind the tag and again as the word count of the list
// proper.
TEST_F(PieceLists, PieceSignaturesRoundTripWithTheCursorOnTheFirst) {
    CSecurityContext context;
    CSignHashList list;
    list.SetErrorHolder(&context);
    ASSERT_TRUE(list.Add(NewHash({1, 2, 3})));
    ASSERT_TRUE(list.Add(NewHash({})));
    ASSERT_TRUE(list.Add(NewHash({9})));
    // A null signature is refused and leaves no trace: the stored number below is still 3.
    EXPECT_FALSE(list.Add(nullptr));
    const Bytes stored = Store(list);
    // The first signature carries the full class description, 0xFFFF, schema 1, name length 5 and
    // "CHash". The later ones refer back to it with 0x8001, the archive's tag for class number 1.
    // Each then has a DWORD length and its bytes, so the empty signature is the tag and four
    // zeros.
    EXPECT_EQ(stored, Concat({{0x0D},
                              Ascii("CSignHashList"),
                              {3, 0, 0, 0},
                              {3, 0, 0xFF, 0xFF, 1, 0, 5, 0},
                              Ascii("CHash"),
                              {3, 0, 0, 0, 1, 2, 3},
                              {0x01, 0x80, 0, 0, 0, 0},
                              {0x01, 0x80, 1, 0, 0, 0, 9}}));

    CSignHashList read;
    read.SetErrorHolder(&context);
    Load(read, stored);
    EXPECT_EQ(context.GetError(), 0);
    ASSERT_EQ(read.GetCount(), 3u);
    // Loading leaves the cursor on the first signature, so the walk starts without MoveFirst. The
    // identifier and event lists differ: after a load they stand on the last entry.
    EXPECT_EQ(HashBytes(read.GetCurrent()), (Bytes{1, 2, 3}));
    read.MoveNext();
    EXPECT_EQ(HashBytes(read.GetCurrent()), Bytes{});
    read.MoveNext();
    EXPECT_EQ(HashBytes(read.GetCurrent()), Bytes{9});
}

// A load that fails must not touch what the list already held. The signature put in beforehand has
// the byte 9 and the one in the damaged records 7 or 1, so a list that was replaced or partly
// filled would show.
TEST_F(PieceLists, DamagedPieceSignatureListsAreRefusedAndTheListKeepsItsSignatures) {
    // A well-formed list of one signature. It becomes damaged only by the number 2 put before it,
    // which disagrees with its own count of 1.
    const Bytes oneHash = Concat({{1, 0, 0xFF, 0xFF, 1, 0, 5, 0}, Ascii("CHash"), {1, 0, 0, 0, 7}});
    struct Case {
        const char* what;
        Bytes record;
    };
    // One defect a row: the tag differs in its last letter only, the two counts disagree, a
    // signature claims 0x7FFFFFFF bytes with one present, and the DWORD number breaks off after
    // two bytes.
    const Case cases[] = {
        {"another tag", Concat({{0x0D}, Ascii("CSignHashLisT"), {0, 0, 0, 0}})},
        {"count disagrees with the number", Concat({{0x0D}, Ascii("CSignHashList"), {2, 0, 0, 0}, oneHash})},
        {"signature longer than the record", Concat({{0x0D},
                                                     Ascii("CSignHashList"),
                                                     {1, 0, 0, 0},
                                                     {1, 0, 0xFF, 0xFF, 1, 0, 5, 0},
                                                     Ascii("CHash"),
                                                     {0xFF, 0xFF, 0xFF, 0x7F, 1}})},
        {"truncated number", Concat({{0x0D}, Ascii("CSignHashList"), {1, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context for each row, so that an error left by the row before cannot pass for this
        // one's.
        CSecurityContext context;
        CSignHashList list;
        list.SetErrorHolder(&context);
        // The block comes from CoTaskMemAlloc and goes to the hash as it is; the test does not
        // free it. A stack array or a vector's memory would not do here.
        BYTE* kept = static_cast<BYTE*>(CoTaskMemAlloc(1));
        kept[0] = 9;
        auto* hash = new CHash;
        hash->SetData(kept, 1);
        list.Add(hash);
        Load(list, c.record);
        EXPECT_EQ(context.GetError(), int(ids::kFileNotReadable));
        ASSERT_EQ(list.GetCount(), 1u);
        EXPECT_EQ(HashBytes(list.GetCurrent()), Bytes{9});
    }
}

// Adds 200 before 100, so the expected bytes also show that sorting happens on insertion and the
// record holds the ids in ascending order.
TEST(SignIds, ListOfHundredAndTwoHundredIsTwentyFiveBytes) {
    CSignIDList list;
    list.AddSorted(NewId(200));
    list.AddSorted(NewId(100));
    // Count 2 and the class description take 8 bytes, the name 7, the first id 4, the back
    // reference 0x8001 two and the second id 4: 8 + 7 + 4 + 2 + 4 = 25. 0x64 is 100 and 0xC8 is
    // 200.
    const Bytes expected = Concat({{0x02, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00},
                                   Ascii("CSignID"),
                                   {0x64, 0, 0, 0},
                                   {0x01, 0x80},
                                   {0xC8, 0, 0, 0}});
    EXPECT_EQ(expected.size(), 25u);
    EXPECT_EQ(Store(list), expected);

    CSignIDList read;
    Load(read, expected);
    EXPECT_EQ(read.GetCurrent()->GetId(), 200u); // the cursor rests on the last
    EXPECT_EQ(Ids(read), (std::vector<DWORD>{100, 200}));
}

// Covers the order, the refusal of duplicates and null, and where the cursor ends up after each
// failed move. The steps depend on one another, since every lookup moves the same cursor.
TEST(SignIds, SortedWithoutDuplicates) {
    CSignIDList list;
    for (DWORD id : {300u, 100u, 200u})
        EXPECT_TRUE(list.AddSorted(NewId(id)));
    EXPECT_TRUE(list.AddSorted(NewId(200))); // the duplicate is deleted, the call still succeeds
    // After a duplicate the cursor stands on the entry that was already there, so the caller can
    // go on as if its own object had been added.
    EXPECT_EQ(list.GetCurrent()->GetId(), 200u);
    EXPECT_FALSE(list.AddSorted(nullptr));
    EXPECT_EQ(Ids(list), (std::vector<DWORD>{100, 200, 300}));
    EXPECT_EQ(list.GetCount(), 3);

    DWORD id = 0;
    // Three entries have the indexes 0 to 2, so 3 is the first one outside.
    EXPECT_FALSE(list.GetIdAt(3, &id));
    EXPECT_EQ(list.GetCurrent()->GetId(), 300u); // outside: the cursor goes to the last
    // A negative index is refused like one past the end. From index 0 two steps then reach the
    // last entry, and the third fails without moving off it.
    EXPECT_FALSE(list.MoveTo(-1));
    EXPECT_TRUE(list.MoveTo(0));
    EXPECT_TRUE(list.MoveNext());
    EXPECT_TRUE(list.MoveNext());
    EXPECT_FALSE(list.MoveNext());
    EXPECT_EQ(list.GetCurrent()->GetId(), 300u);

    // With no entries the moves fail and the current entry is null, so callers have to test
    // GetCurrent before using it.
    CSignIDList empty;
    EXPECT_FALSE(empty.MoveFirst());
    EXPECT_FALSE(empty.MoveNext());
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    EXPECT_FALSE(empty.GetCurrentId(&id));

    CSignIDList zero;
    zero.AddSorted(NewId(0));
    EXPECT_FALSE(zero.GetCurrentId(&id)); // identifier 0 names nothing
}

// Sends the list through an array of record slots. The index is in and out: it names the slot to
// use and moves on by one after a success. The last argument chooses the direction, FALSE to store
// and TRUE to read.
TEST_F(PieceLists, IdentifierListRecordSlotsRoundTrip) {
    CSecurityContext context;
    CSignIDList list;
    list.SetErrorHolder(&context);
    list.AddSorted(NewId(5));
    // 70000 does not fit in 16 bits, so an id cut to a word would come back as 4464.
    list.AddSorted(NewId(70000));
    std::vector<RAW_SIGNDATA> slots(1);
    DWORD index = 0;
    ASSERT_EQ(list.SerializeToBlob(slots.data(), &index, 1, FALSE), S_OK);
    EXPECT_EQ(index, 1u);
    // The index is now 1 and there is one slot, so nothing is left to store into. The call fails
    // with E_OUTOFMEMORY although memory is not short, and the context receives kInvalidClassName.
    EXPECT_EQ(list.SerializeToBlob(slots.data(), &index, 1, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));

    CSignIDList read;
    read.SetErrorHolder(&context);
    // Back to the slot that was filled. The context still holds the error from the failed store,
    // so the read is judged by its result and the ids alone.
    index = 0;
    ASSERT_EQ(read.SerializeToBlob(slots.data(), &index, 1, TRUE), S_OK);
    EXPECT_EQ(Ids(read), (std::vector<DWORD>{5, 70000}));
    // Reading leaves the slot's memory alone; whoever owns the slots frees it.
    CoTaskMemFree(slots[0].lpData);
}

TEST_F(PieceLists, IdentifierListOfAnotherClassIsRefused) {
    CSecurityContext context;
    CSignIDList list;
    list.SetErrorHolder(&context);
    // The record is well formed as an archive, but its one object is a CHash. The class name has
    // to be compared before the object is taken as a CSignID.
    Load(list, Concat({{0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00}, Ascii("CHash"), {0, 0, 0, 0}}));
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
    EXPECT_EQ(list.GetCount(), 0);
}

// A line is the date, " : ", the action, " by " and the user, then " on " and the computer if
// there is one. User and computer are taken from the event itself because they depend on the
// machine running the test.
TEST(SignEvents, HistoryLinesNameActionUserAndComputer) {
    CSignEvent event(CSignEvent::kSigned);
    event.SetTime(CTime(0));
    // The expected date goes through the same CTime formatting, so the local time zone does not
    // matter.
    const CString date = CTime(0).Format("%b %d,%Y,%H:%M");
    EXPECT_EQ(event.GetDateText(), date);
    EXPECT_EQ(event.GetActionText(), "Signed");
    const CString user = event.GetUserName();
    const CString computer = event.GetComputerName();
    EXPECT_EQ(event.GetText(), date + " : Signed by " + user + (computer.IsEmpty() ? "" : " on " + computer));

    // Read back with no computer name and an unknown code.
    CSignEventList list;
    Load(list, EventRecord(1, {}));
    list.GetCurrent()->SetCode(7);
    CString line;
    ASSERT_TRUE(list.GetCurrentText(&line));
    // Code 7 has no action text, and the line keeps the blanks on both sides of the gap: hence two
    // spaces before "by".
    EXPECT_EQ(line, list.GetCurrent()->GetDateText() + " :  by ann");

    // Indexed by code. The entries for 0 and 6 lie just outside the known codes 1 to 5 and must
    // give an empty text, not a neighbour's.
    const char* const actions[] = {"", "Created", "Updated", "Signed", "Invalid", "Verified", ""};
    for (DWORD code = 0; code <= 6; ++code) {
        event.SetCode(code);
        EXPECT_EQ(event.GetActionText(), actions[code]) << code;
    }
}

// Stores two events and compares the first field by field with the original, whose user and
// computer were filled in when it was added.
TEST(SignEvents, ListRoundTripsEveryField) {
    CSignEventList list;
    ASSERT_TRUE(list.AddEventWithTokens(CTime(1000), CSignEvent::kCreated, "token one"));
    ASSERT_TRUE(list.AddEvent(CSignEvent::kVerified, nullptr));
    const Bytes stored = Store(list);

    CSignEventList read;
    Load(read, stored);
    ASSERT_EQ(read.GetCount(), 2u);
    // After loading the cursor is on the last event, the verified one, so the first has to be
    // asked for.
    EXPECT_EQ(read.GetCurrent()->GetCode(), DWORD(CSignEvent::kVerified));
    ASSERT_TRUE(read.MoveFirst());
    const CSignEvent& first = *read.GetCurrent();
    EXPECT_EQ(first.GetTime().GetTime(), 1000);
    EXPECT_EQ(first.GetCode(), DWORD(CSignEvent::kCreated));
    EXPECT_EQ(first.GetTokenText(), "token one");
    // Only the original list's cursor moves here; `first` belongs to the other list and stays
    // valid.
    list.MoveFirst();
    EXPECT_EQ(first.GetUserName(), list.GetCurrent()->GetUserName());
    EXPECT_EQ(first.GetComputerName(), list.GetCurrent()->GetComputerName());
    EXPECT_EQ(first.GetText(), list.GetCurrent()->GetText());
}

// Schema 1 ends after the code. Schema 2 may add a computer name and a token, each behind a DWORD
// that must be exactly 1. Anything else there means the text is absent, which is no error, and the
// word stays unread.
TEST(SignEvents, OlderAndShortenedLayoutsAndPresenceWords) {
    struct Case {
        const char* what;
        Bytes record;
        const char* computer;
        const char* token;
        size_t bytesLeft; // what stays unread behind the event
    };
    const Bytes pc = Concat({{0x02}, Ascii("PC")});
    const Bytes tk = Concat({{0x02}, Ascii("tk")});
    // bytesLeft shows that a presence word other than 1 is not consumed. With the word 2 before
    // "PC", 4 bytes of word and 3 of text remain, 7 in all. With 0xFFFFFFFF the 4 bytes of the
    // word remain, and a word cut to two bytes leaves those 2.
    const Case cases[] = {
        {"schema 1", EventRecord(1, {}), "", "", 0},
        {"schema 1 ignores what follows", EventRecord(1, Concat({{1, 0, 0, 0}, pc})), "", "", 7},
        {"schema 2 ending after the code", EventRecord(2, {}), "", "", 0},
        {"no computer", EventRecord(2, {0, 0, 0, 0}), "", "", 0},
        {"computer, no token", EventRecord(2, Concat({{1, 0, 0, 0}, pc, {0, 0, 0, 0}})), "PC", "", 0},
        {"computer and token", EventRecord(2, Concat({{1, 0, 0, 0}, pc, {1, 0, 0, 0}, tk})), "PC", "tk", 0},
        {"presence word 2 is left unread", EventRecord(2, Concat({{2, 0, 0, 0}, pc})), "", "", 7},
        {"huge presence word is no length", EventRecord(2, {0xFF, 0xFF, 0xFF, 0xFF}), "", "", 4},
        {"token presence 5", EventRecord(2, Concat({{1, 0, 0, 0}, pc, {5, 0, 0, 0}})), "PC", "", 4},
        {"short presence word", EventRecord(2, {1, 0}), "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSecurityContext context;
        CSignEventList list;
        list.SetErrorHolder(&context);
        CMemFile file(c.record.data(), c.record.size());
        // The archive is opened here and not through Load, because GetRemaining has to be asked
        // after the list has read.
        CArchive ar(&file, CArchive::load);
        list.Serialize(ar);
        EXPECT_EQ(context.GetError(), 0);
        ASSERT_EQ(list.GetCount(), 1u);
        const CSignEvent& event = *list.GetCurrent();
        EXPECT_EQ(event.GetUserName(), "ann");
        EXPECT_EQ(event.GetTime().GetTime(), 16);
        EXPECT_EQ(event.GetCode(), 3u);
        EXPECT_EQ(event.GetComputerName(), c.computer);
        EXPECT_EQ(event.GetTokenText(), c.token);
        EXPECT_EQ(ar.GetRemaining(), c.bytesLeft);
    }
}

// The presence word promises a name and its length byte says 5, but two letters follow. Unlike a
// missing presence word this is damage, so the event is dropped and the list keeps its earlier
// one.
TEST(SignEvents, TruncatedComputerNameIsTheEventsErrorAndTheListStaysAsItWas) {
    CSecurityContext context;
    CSignEventList list;
    list.SetErrorHolder(&context);
    list.AddEventWithTokens(CTime(77), CSignEvent::kUpdated, "kept");
    Load(list, EventRecord(2, Concat({{1, 0, 0, 0}, {0x05}, Ascii("PC")})));
    EXPECT_EQ(context.GetError(), int(ids::kFileNotReadable)); // the event's own error
    ASSERT_EQ(list.GetCount(), 1u);
    list.MoveFirst();
    EXPECT_EQ(list.GetCurrent()->GetTokenText(), "kept");
}

// Writes the list into a storage under a fixed stream name, checks that the stream exists under
// that name, then reads it into a second list.
TEST_F(PieceLists, HistoryTravelsThroughItsNamedStream) {
    CSecurityContext context;
    corvane::ComPtr<IStorage> storage;
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    CSignEventList list;
    list.SetErrorHolder(&context);
    list.AddEventWithTokens(CTime(77), CSignEvent::kUpdated, "t");
    ASSERT_TRUE(list.SerializeToStorage(storage.get(), FALSE));

    corvane::ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(u"Signature events list", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                  stream.put()),
              S_OK);
    // Let go before reading: the stream was opened share-exclusive, and the list could not open it
    // again while this pointer holds it.
    stream = {};

    CSignEventList read;
    read.SetErrorHolder(&context);
    ASSERT_TRUE(read.SerializeToStorage(storage.get(), TRUE));
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_EQ(read.GetCurrent()->GetTime().GetTime(), 77);
    EXPECT_EQ(read.GetCurrent()->GetTokenText(), "t");
}
