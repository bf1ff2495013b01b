// Archive records of the parts: class headers and values byte for byte, the four persistence paths,
// truncated records, and enciphered items.
#include "corvane/base/files.h"
#include "corvane/com/storage.h"
#include "corvane/engine/part_records.h"
#include "corvane/engine/string_ids.h"
#include "corvane/mfc/mem_file.h"
#include "record_bytes.h"
#include "service_modules.h"
#include "test_records.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::ComPtr;

namespace {

// The values are mirrored byte by byte in SampleShapeBytes; a change here needs the same change
// there. The last point, 0xFFFF, is a word that could be taken for a marker if the reader lost its
// place.
CTestShape SampleShape(CSecurityContext& context) {
    CTestShape shape(&context);
    shape.points = {1, 2, 0xFFFF};
    shape.title = "ab";
    shape.font.lfHeight = -12;
    shape.font.lfWeight = 700;
    std::strcpy(shape.font.lfFaceName, "Arial");
    shape.contours = 1;
    return shape;
}

// The bytes SampleShape's record must have.
Bytes SampleShapeBytes() {
    // The font record has 28 bytes of numbers and flags, then 32 bytes of face name. Numbers are
    // stored low byte first, so the weight 700, which is 0x02BC, is BC 02 at offset 16. What
    // follows the name must be zero.
    Bytes font(60, 0);
    font[0] = 0xF4, font[1] = 0xFF, font[2] = 0xFF, font[3] = 0xFF; // -12
    font[16] = 0xBC, font[17] = 0x02;                               // 700
    std::memcpy(&font[28], "Arial", 5);
    // Class form: the marker FFFF, schema 1, name length 10 and the name. Then come the count 3
    // and the words 1, 2 and FFFF. The FF FF before 02 'a' 'b' is that third word and not a length
    // prefix; the title's length is the single byte 02.
    return Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00},
                   Ascii("CTestShape"),
                   {0x03, 0x00, 0x01, 0x00, 0x02, 0x00},
                   {0xFF, 0xFF, 0x02, 'a', 'b'},
                   font,
                   {0x01, 0x00, 0x00, 0x00}});
}

// The font is compared as raw bytes, so what lies behind the face name's end counts too.
void ExpectSameShape(const CTestShape& a, const CTestShape& b) {
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.title.str(), b.title.str());
    EXPECT_EQ(std::memcmp(&a.font, &b.font, sizeof a.font), 0);
    EXPECT_EQ(a.contours, b.contours);
}

// Record slots as the part functions take them. Each slot's block belongs to this object, whether
// Fill or a store call put it there, and is released with CoTaskMemFree. Do not copy it: two
// copies would free the same blocks.
class RecordSlots {
public:
    explicit RecordSlots(DWORD capacity) : slots(capacity) {}
    ~RecordSlots() {
        for (RAW_SIGNDATA& slot : slots)
            CoTaskMemFree(slot.lpData);
    }
    // A slot never filled has a null pointer and size 0 and gives empty bytes.
    Bytes SlotBytes(DWORD index) const {
        return Bytes(slots[index].lpData, slots[index].lpData + slots[index].dwSize);
    }
    void Fill(DWORD index, const Bytes& bytes) {
        CoTaskMemFree(slots[index].lpData);
        // The extra byte asks for a real block even for an empty record, so such a slot has size 0
        // but is not the same as one never filled.
        slots[index] = {DWORD(bytes.size()), static_cast<BYTE*>(CoTaskMemAlloc(bytes.size() + 1)), 0};
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(slots[index].lpData, bytes.data(), bytes.size());
    }
    std::vector<RAW_SIGNDATA> slots;
};

class PartRecords : public ComTest {};

// Reading starts from the literal bytes and not from what was just written, so an error made alike
// in both directions cannot cancel out.
TEST_F(PartRecords, ClassFormHeaderAndValuesAreWrittenByteForByte) {
    CSecurityContext context;
    CTestShape shape = SampleShape(context);
    EXPECT_EQ(Store(shape), SampleShapeBytes());

    CTestShape read(&context);
    Load(read, SampleShapeBytes());
    EXPECT_EQ(context.GetError(), 0);
    ExpectSameShape(read, shape);
}

TEST_F(PartRecords, SecondObjectOfAClassRefersToTheNumberItGotFirst) {
    CSecurityContext context;
    CTestHistory history(&context);
    for (DWORD time : {7u, 9u}) {
        auto* event = new CTestEvent;
        event->time = time;
        event->what = "x";
        history.events.push_back(event);
    }
    // History is class 1, the event class 2 and its first object 3; the second event names class 2.
    const Bytes expected = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
                                   Ascii("CTestHistory"),
                                   {0x02, 0x00},
                                   {0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00},
                                   Ascii("CTestEvent"),
                                   {0x07, 0, 0, 0, 0x01, 'x'},
                                   {0x02, 0x80},
                                   {0x09, 0, 0, 0, 0x01, 'x'}});
    // The bytes 02 80 are the word 0x8002: the high bit marks a reference to a class already
    // written, and the rest is its number, 2.
    EXPECT_EQ(Store(history), expected);

    CTestHistory read(&context);
    Load(read, expected);
    ASSERT_EQ(context.GetError(), 0);
    ASSERT_EQ(read.events.size(), 2u);
    EXPECT_EQ(read.events[1]->time, 9u);
    // The second event has no class header of its own, so its schema must be remembered along with
    // the class number.
    EXPECT_EQ(read.events[1]->schemaRead, 2u);
}

// An event of schema 1 holds only its time. The reader has to learn the schema from the class
// header, or it would look for a text where the record has already ended.
TEST_F(PartRecords, OlderItemSchemaIsHandedToTheItemReader) {
    CSecurityContext context;
    const Bytes schemaOne = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
                                    Ascii("CTestHistory"),
                                    {0x01, 0x00},
                                    {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00},
                                    Ascii("CTestEvent"),
                                    {0x05, 0, 0, 0}});
    CTestHistory read(&context);
    Load(read, schemaOne);
    ASSERT_EQ(context.GetError(), 0);
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0]->schemaRead, 1u);
    EXPECT_EQ(read.events[0]->time, 5u);
}

TEST_F(PartRecords, LengthFormsOfTextsAndCounts) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // A length up to 254 takes one byte. From 255 an FF is followed by a word, so 65533 is FF FD
    // FF. From 65534 the word is FFFF and a double word follows, giving FF FF FF and then FE FF 00
    // 00. The lengths chosen sit on both sides of each switch.
    const Case texts[] = {{254, {0xFE}},
                          {255, {0xFF, 0xFF, 0x00}},
                          {65533, {0xFF, 0xFD, 0xFF}},
                          {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}};
    CSecurityContext context;
    for (const Case& c : texts) {
        CTestShape shape(&context);
        shape.title = CString(std::string(c.length, 't'));
        const Bytes bytes = Store(shape);
        const size_t at = 6 + 10 + 2; // class header, empty word array
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin() + at)) << c.length;
        CTestShape read(&context);
        Load(read, bytes);
        EXPECT_EQ(read.title.GetLength(), int(c.length));
    }

    CTestShape many(&context);
    // Counts switch later than text lengths: 65535 is the first that cannot be a plain word,
    // because FFFF announces the long form.
    many.points.assign(65535, 3);
    const Bytes bytes = Store(many);
    // The slice starts right behind the 16 bytes of class header and holds the marker FF FF and
    // the first three bytes of the double word 0x0000FFFF.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 21), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    CTestShape read(&context);
    Load(read, bytes);
    EXPECT_EQ(read.points.size(), 65535u);
}

// Stores one shape through a record slot, a named stream and a plain file. Each must hold the same
// golden bytes and load into an equal shape.
TEST_F(PartRecords, EveryPathStoresTheSameRecordAndReadsItBack) {
    CSecurityContext context;
    CTestShape shape = SampleShape(context);
    const Bytes golden = SampleShapeBytes();

    // Record slot.
    RecordSlots slots(2);
    // The index goes in as the slot to use and comes out one further after success, so several
    // parts can follow each other in one array.
    DWORD index = 0;
    ASSERT_EQ(SerializePartToBlob(shape, context, slots.slots.data(), &index, 2, FALSE), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(slots.SlotBytes(0), golden);
    EXPECT_EQ(slots.slots[0].dwStorageFlags, 0u);
    CTestShape fromSlot(&context);
    // Set back to read the slot just written; loading moves the index on in the same way as
    // storing.
    index = 0;
    ASSERT_EQ(SerializePartToBlob(fromSlot, context, slots.slots.data(), &index, 2, TRUE), S_OK);
    EXPECT_EQ(index, 1u);
    ExpectSameShape(fromSlot, shape);

    // Named stream.
    ComPtr<IStorage> storage;
    // A null name asks for a temporary compound file.
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    ASSERT_TRUE(SerializePartToStorage(shape, context, storage.get(), "Test shape data", FALSE));
    // A second write replaces the stream.
    ASSERT_TRUE(SerializePartToStorage(shape, context, storage.get(), "Test shape data", FALSE));
    {
        // The block releases the stream before the storage opens it again below; it is held for
        // exclusive use, so a second open would be refused meanwhile.
        ComPtr<IStream> stream;
        ASSERT_EQ(storage->OpenStream(u"Test shape data", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                      stream.put()),
                  S_OK);
        // Eight bytes more than expected, so that anything left behind the record would be read
        // and fail the comparison.
        Bytes stored(golden.size() + 8);
        ULONG read = 0;
        stream->Read(stored.data(), ULONG(stored.size()), &read);
        stored.resize(read);
        EXPECT_EQ(stored, golden);
    }
    CTestShape fromStream(&context);
    ASSERT_TRUE(SerializePartToStorage(fromStream, context, storage.get(), "Test shape data", TRUE));
    ExpectSameShape(fromStream, shape);
    EXPECT_FALSE(SerializePartToStorage(fromStream, context, storage.get(), "Missing", TRUE));
    EXPECT_EQ(context.GetError(), int(ids::kCantOpenFile));

    // Plain file.
    const std::string path = std::filesystem::temp_directory_path() / "shape.rec";
    ASSERT_TRUE(SavePartToFile(shape, context, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), golden);
    CTestShape fromFile(&context);
    ASSERT_TRUE(LoadPartFromFile(fromFile, context, path.c_str()));
    ExpectSameShape(fromFile, shape);
    EXPECT_FALSE(LoadPartFromFile(fromFile, context, (path + ".missing").c_str()));
    EXPECT_EQ(context.GetError(), int(ids::kCantOpenFile));
    EXPECT_FALSE(SavePartToFile(shape, context, "/nonexistent-folder/shape.rec"));
    EXPECT_EQ(context.GetError(), int(ids::kCantOpenFile));
}

// A slot may be longer than its record: the reader stops after the last field, and three more
// bytes are no error.
TEST_F(PartRecords, SlotReaderIgnoresBytesBehindTheRecord) {
    CSecurityContext context;
    RecordSlots slots(1);
    slots.Fill(0, Concat({SampleShapeBytes(), {1, 2, 3}}));
    CTestShape read(&context);
    DWORD index = 0;
    EXPECT_EQ(SerializePartToBlob(read, context, slots.slots.data(), &index, 1, TRUE), S_OK);
    ExpectSameShape(read, SampleShape(context));
}

// An index equal to the capacity means that no slot is left. Storing and loading give the same
// answer, and the index stays where it was.
TEST_F(PartRecords, FullRecordArrayIsRefusedWithoutTouchingIt) {
    CSecurityContext context;
    CTestShape shape = SampleShape(context);
    RecordSlots slots(1);
    slots.Fill(0, {9});
    for (const BOOL loading : {FALSE, TRUE}) {
        DWORD index = 1;
        // Cleared so that the error seen in the second round is the one set by that round.
        context.ClearError();
        EXPECT_EQ(SerializePartToBlob(shape, context, slots.slots.data(), &index, 1, loading), E_OUTOFMEMORY);
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
        EXPECT_EQ(slots.SlotBytes(0), Bytes{9});
    }
    DWORD index = 0;
    slots.Fill(0, {});
    // Here the index is valid and the slot is empty. That is a bad argument, unlike a record that
    // merely breaks off, which gives E_FAIL.
    EXPECT_EQ(SerializePartToBlob(shape, context, slots.slots.data(), &index, 1, TRUE), E_INVALIDARG);
}

// Every proper prefix of `golden` read through a record slot into a fresh part made by `make`: the
// class header's bytes give ids::kInvalidClassName, every later field ids::kFileNotReadable, and the part
// keeps what it had.
template <class Part, class Check>
void ExpectEveryTruncationRefused(const Bytes& golden, size_t headerSize, CSecurityContext& context,
                                  Check unchanged) {
    // Starts at 1 because an empty slot is refused with another code, and stops one byte short of
    // the whole record, which would load.
    for (size_t length = 1; length < golden.size(); ++length) {
        Part read(&context);
        RecordSlots slots(1);
        slots.Fill(0, Bytes(golden.begin(), golden.begin() + length));
        DWORD index = 0;
        EXPECT_EQ(SerializePartToBlob(read, context, slots.slots.data(), &index, 1, TRUE), E_FAIL) << length;
        // A failed load does not move the index on, so it still names the slot that could not be
        // read.
        EXPECT_EQ(index, 0u);
        // For CTestShape the header has 16 bytes: lengths 1 to 15 break inside it, while 16 leaves
        // it whole and fails at the first field.
        EXPECT_EQ(context.GetError(),
                  int(length < headerSize ? ids::kInvalidClassName : ids::kFileNotReadable))
            << length;
        unchanged(read);
    }
}

TEST_F(PartRecords, TruncationAtEveryFieldGivesThePartsError) {
    CSecurityContext context;
    // The header size is three words, for marker, schema and name length, plus the 10 letters of
    // the class name.
    ExpectEveryTruncationRefused<CTestShape>(SampleShapeBytes(), 6 + 10, context, [](const CTestShape& read) {
        EXPECT_TRUE(read.points.empty()) << "fields are replaced only by a whole record";
    });

    CTestHistory history(&context);
    for (DWORD time : {1u, 2u}) {
        history.events.push_back(new CTestEvent);
        history.events.back()->time = time;
        history.events.back()->what = "event";
    }
    // Only the outermost class header gives kInvalidClassName; a cut inside an event's header
    // counts as an unreadable field. The list must stay empty even when the first event was read
    // whole and the cut lies in the second.
    ExpectEveryTruncationRefused<CTestHistory>(
        Store(history), 6 + 12, context, [](const CTestHistory& read) { EXPECT_TRUE(read.events.empty()); });
}

// In both records FF FF announces a long count and FF FF FF 7F is 0x7FFFFFFF. One word follows it
// in the array record and nothing in the list record, so the claim can be refused by what is left
// to read.
TEST_F(PartRecords, CountsThatCannotBeThereAreRefusedBeforeAllocating) {
    CSecurityContext context;
    // A word array claiming 0x7FFFFFFF words, and a list claiming as many items, in short records.
    const Bytes hugeArray = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00},
                                    Ascii("CTestShape"),
                                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0}});
    CTestShape shape(&context);
    Load(shape, hugeArray);
    EXPECT_EQ(context.GetError(), int(ids::kFileNotReadable));

    const Bytes hugeList = Concat(
        {{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}, Ascii("CTestHistory"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}});
    CTestHistory history(&context);
    Load(history, hugeList);
    EXPECT_EQ(context.GetError(), int(ids::kFileNotReadable));
}

// The record is whole and valid, so only the class name in its header can be the cause of the
// refusal.
TEST_F(PartRecords, RecordOfAnotherClassIsRefused) {
    CSecurityContext context;
    CTestSecret secret(&context);
    Load(secret, SampleShapeBytes());
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
}

// Enciphered items need the Security object with a session key.
class EncipheredItems : public SecuredContextTest {};

TEST_F(EncipheredItems, RecordRoundTripsAndKeepsItsSecretsUnreadable) {
    CTestSecret secret(context.get());
    secret.name = "owner's secret";
    secret.key = {1, 2, 3, 4, 5};
    const Bytes bytes = Store(secret);
    ASSERT_EQ(context->GetError(), 0);

    // Class header, then each item: plain length, enciphered length, bytes.
    const size_t at = 6 + 11;
    // Puts together a double word stored low byte first.
    auto dword = [&](size_t offset) {
        return DWORD(bytes[offset]) | DWORD(bytes[offset + 1]) << 8 | DWORD(bytes[offset + 2]) << 16 |
               DWORD(bytes[offset + 3]) << 24;
    };
    // The header ends at 17. The name has its lengths at 17 and 21 and its bytes from 25 to 39;
    // the key has its lengths at 40 and 44 and its bytes from 48 to 52, which makes 53 in all. A
    // text takes one enciphered byte more than its plain length, 15 for 14, while a byte item
    // keeps its 5.
    EXPECT_EQ(dword(at), 14u);
    EXPECT_EQ(dword(at + 4), 15u);
    EXPECT_EQ(dword(at + 8 + 15), 5u);
    EXPECT_EQ(dword(at + 12 + 15), 5u);
    EXPECT_EQ(bytes.size(), at + 16 + 15 + 5);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.name.str().begin(), secret.name.str().end()),
              bytes.end());

    CTestSecret read(context.get());
    Load(read, bytes);
    ASSERT_EQ(context->GetError(), 0);
    EXPECT_EQ(read.name.str(), "owner's secret");
    EXPECT_EQ(read.key, secret.key);
}

// The items of one call share a running cipher, so what an item deciphers to depends on those
// before it. They must be read in the same grouping in which they were written.
TEST_F(EncipheredItems, ItemsDecipherOnlyInTheirOwnGrouping) {
    const Bytes keyBytes = {10, 20, 30, 40, 50, 60, 70, 80};
    const PlainItem items[] = {PlainItem::Text("first text"), PlainItem::Bytes(keyBytes.data(), 8)};
    CMemFile file;
    {
        // The archive buffers its output, so it is closed before the file's bytes are taken.
        CArchive ar(&file, CArchive::store);
        ASSERT_TRUE(WriteEncipheredItems(ar, *context, items));
        ar.Close();
    }
    const Bytes bytes = file.Data();
    const PlainItem::Kind text[] = {PlainItem::Kind::Text};
    const PlainItem::Kind raw[] = {PlainItem::Kind::Bytes};
    const PlainItem::Kind both[] = {PlainItem::Kind::Text, PlainItem::Kind::Bytes};

    CMemFile together(bytes.data(), bytes.size());
    CArchive in(&together, CArchive::load);
    std::vector<PlainItem> read;
    ASSERT_TRUE(ReadEncipheredItems(in, *context, both, read));
    EXPECT_EQ(read[0].AsText().str(), "first text");
    EXPECT_EQ(read[1].bytes, keyBytes);

    // Read as two groupings, the second item meets the cipher from its start and comes out wrong.
    CMemFile apart(bytes.data(), bytes.size());
    CArchive in2(&apart, CArchive::load);
    std::vector<PlainItem> first, second;
    // The first item starts the cipher in either grouping and therefore comes out right.
    ASSERT_TRUE(ReadEncipheredItems(in2, *context, text, first));
    EXPECT_EQ(first[0].AsText().str(), "first text");
    // The lengths still agree, so the call returns TRUE; its result tells nothing about the
    // content.
    ASSERT_TRUE(ReadEncipheredItems(in2, *context, raw, second));
    EXPECT_NE(second[0].bytes, keyBytes);
}

TEST_F(EncipheredItems, TruncatedRecordsAreRefused) {
    CTestSecret secret(context.get());
    secret.name = "name";
    secret.key = {1, 2, 3};
    // The name must stay empty even where the cut lies in the key and the name itself was read
    // whole.
    ExpectEveryTruncationRefused<CTestSecret>(
        Store(secret), 6 + 11, *context, [](const CTestSecret& read) { EXPECT_TRUE(read.name.IsEmpty()); });
}

TEST_F(EncipheredItems, DamagedItemLengthsAreRefused) {
    CTestSecret secret(context.get());
    secret.name = "n";
    secret.key = {7, 7};
    const Bytes good = Store(secret);
    const size_t at = 6 + 11;
    struct Case {
        const char* what;
        size_t offset;
        BYTE value;
    };
    // Each row changes the low byte of one length. The name \"n\" has plain length 1 and two
    // enciphered bytes, so the key's lengths begin 10 bytes behind the header. The values claim
    // 112 enciphered bytes, a text of 5 in two bytes, and 1 plain byte for two enciphered ones.
    const Case cases[] = {
        {"enciphered length beyond the record", at + 4, 0x70},
        {"plain length disagreeing with the bytes", at, 5},
        {"byte item's plain length disagreeing", at + 8 + 2, 1},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.offset] = c.value;
        CTestSecret read(context.get());
        Load(read, bad);
        EXPECT_EQ(context->GetError(), int(ids::kFileNotReadable)) << c.what;
        EXPECT_TRUE(read.name.IsEmpty()) << c.what;
    }
}

TEST_F(PartRecords, WithoutASecurityObjectItemsAreNeitherWrittenNorRead) {
    CSecurityContext context; // no server registered in this test's registry
    CTestSecret secret(&context);
    secret.name = "x";
    // Store's bytes are ignored; what counts is the error it leaves in the context.
    Store(secret);
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));

    // The lengths agree here: a text of 1 in two enciphered bytes, then an item with both lengths
    // 0. The refusal is therefore about the Security object and not about the record.
    const Bytes record = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00},
                                 Ascii("CTestSecret"),
                                 {1, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0}});
    CTestSecret read(&context);
    Load(read, record);
    EXPECT_EQ(context.GetError(), int(ids::kCantCreateSecurity));
}

} // namespace
