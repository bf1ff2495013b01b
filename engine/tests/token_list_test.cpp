// Token bindings and their list: the record byte for byte, older and damaged records, the record slot,
// the list's cursor and lookups, and the texts a binding gives.
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/hex_text.h"
#include "corvane/engine/string_ids.h"
#include "token_fixtures.h"

#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Least significant byte first, as the records store it: 0x80000000 becomes 00 00 00 80.
Bytes Dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// A smart-card binding found by a check, then a product-ID binding; match mode 1, event detail 2, flags 0.
void FillTwoBindings(CCardNumberList& list) {
    // kFound is bit 0, so this binding starts with flags 7 and its record holds 6.
    list.Add(NewBinding(TOKEN_SMARTCARD, {0x10, 0x20, 0x30}, "card", 0x6 | CCardNumber::kFound));
    list.Add(NewBinding(TOKEN_PRODUCT_ID, WithNul("12345"), ""));
    list.SetMatchMode(CCardNumberList::kFindEveryType);
    list.SetEventDetail(CCardNumberList::kEventDescriptionsAndValues);
    list.SetFlags(0);
}

// Each binding: description, flags (bit 0 cleared), type, length, value.
const Bytes kCardBinding = Concat({{0x04}, Ascii("card"), Dword(6), Dword(4), Dword(3), {0x10, 0x20, 0x30}});
const Bytes kProductIdBinding = Concat({{0x00}, Dword(0), Dword(1), Dword(6), WithNul("12345")});
// The count, the class in full (new class, schema 1, 11 characters) before the first binding and its
// number (0x8001) before the second.
const Bytes kBindings = Concat({{0x02, 0x00},
                                {0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00},
                                Ascii("CCardNumber"),
                                kCardBinding,
                                {0x01, 0x80},
                                kProductIdBinding});
const Bytes kTwoBindingRecord = Concat({kBindings, Dword(1), Dword(2), Dword(0)});

// Storing changes the list as well as writing it: the found mark is gone from the first binding
// afterwards. The second half loads the same bytes and stores them again, so reading and writing
// must agree on every field.
TEST(TokenList, TwoBindingRecordByteForByte) {
    CCardNumberList list;
    FillTwoBindings(list);
    EXPECT_EQ(Store(list), kTwoBindingRecord);
    list.MoveFirst();
    EXPECT_EQ(list.GetCurrent()->GetFlags(), 6u) << "storing cleared bit 0 in the binding too";
    EXPECT_FALSE(list.GetCurrent()->IsFound());

    CCardNumberList read;
    Load(read, kTwoBindingRecord);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetMatchMode(), 1u);
    EXPECT_EQ(read.GetEventDetail(), 2u);
    EXPECT_EQ(read.GetFlags(), 0u);
    EXPECT_EQ(ValueOf(*read.GetCurrent()), WithNul("12345")) << "the cursor rests on the last";
    read.MoveFirst();
    EXPECT_EQ(read.GetCurrent()->GetDescription().str(), "card");
    EXPECT_EQ(read.GetCurrent()->GetType(), DWORD(TOKEN_SMARTCARD));
    EXPECT_EQ(ValueOf(*read.GetCurrent()), (Bytes{0x10, 0x20, 0x30}));
    EXPECT_EQ(Store(read), kTwoBindingRecord);
}

// The options are trailing and optional: a record may stop before any of them, and those it lacks
// become 0, 0 and 1. Half a DWORD counts as absent, so two stray bytes after the match mode leave
// the event detail at 0.
TEST(TokenList, RecordsThatEndAmongTheOptionsLoadTheirDefaults) {
    struct Case {
        const char* name;
        Bytes record;
        DWORD matchMode, eventDetail, flags;
    };
    const Case cases[] = {
        {"no options", kBindings, 0, 0, 1},
        {"match mode only", Concat({kBindings, Dword(1)}), 1, 0, 1},
        {"match mode and event detail", Concat({kBindings, Dword(1), Dword(2)}), 1, 2, 1},
        {"two stray bytes", Concat({kBindings, Dword(1), {0x02, 0x00}}), 1, 0, 1},
        {"all three", kTwoBindingRecord, 1, 2, 0},
    };
    for (const Case& c : cases) {
        CSecurityContext context;
        CCardNumberList list;
        list.SetSecurityContext(&context);
        // 7 is none of the expected values, so a default that was not written would show.
        list.SetMatchMode(7);
        list.SetEventDetail(7);
        list.SetFlags(7);
        Load(list, c.record);
        EXPECT_EQ(context.GetError(), 0) << c.name;
        EXPECT_EQ(list.GetCount(), 2) << c.name;
        EXPECT_EQ(list.GetMatchMode(), c.matchMode) << c.name;
        EXPECT_EQ(list.GetEventDetail(), c.eventDetail) << c.name;
        EXPECT_EQ(list.GetFlags(), c.flags) << c.name;
    }
}

// A load that fails reports through the context and must not touch the binding already there. Each
// record breaks at a different point: 1000 value bytes announced with 2 present, a length beyond
// the range of int, a description of 5 characters with 2 left, a foreign class name, and a count
// larger than the data could hold. In the last, the WORD 0xFFFF announces that the real count
// follows as a DWORD.
TEST(TokenList, DamagedRecordsLeaveTheirErrorAndTheBindingsAsTheyWere) {
    const Bytes header = {0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00};
    struct Case {
        const char* name;
        Bytes record;
        int error;
    };
    const Case cases[] = {
        {"a value longer than the record",
         Concat({header, Ascii("CCardNumber"), {0x00}, Dword(0), Dword(2), Dword(1000), {0x01, 0x02}}),
         int(ids::kFileNotReadable)},
        {"a length past what a binding can carry",
         Concat({header, Ascii("CCardNumber"), {0x00}, Dword(0), Dword(2), Dword(0x80000000u)}),
         int(ids::kFileNotReadable)},
        {"a record cut inside a binding", Concat({header, Ascii("CCardNumber"), {0x05}, Ascii("ab")}),
         int(ids::kFileNotReadable)},
        {"another class",
         Concat({{0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00}, Ascii("CSignID"), Dword(5)}),
         int(ids::kInvalidClassName)},
        {"more bindings than bytes", Concat({{0xFF, 0xFF}, Dword(0x7FFFFFFF)}), int(ids::kInvalidClassName)},
    };
    for (const Case& c : cases) {
        CSecurityContext context;
        CCardNumberList list;
        list.SetSecurityContext(&context);
        list.Add(NewBinding(TOKEN_ETOKEN, {1, 2, 3, 4}));
        Load(list, c.record);
        EXPECT_EQ(context.GetError(), c.error) << c.name;
        // A list that is not read whole keeps its bindings.
        ASSERT_EQ(list.GetCount(), 1) << c.name;
        list.MoveFirst();
        EXPECT_EQ(list.GetCurrent()->GetType(), DWORD(TOKEN_ETOKEN)) << c.name;
    }
}

TEST(TokenList, BitZeroIsNeverReadFromARecord) {
    Bytes record = kTwoBindingRecord;
    // The index skips the count (2), class header (6), class name (11) and description (1 + 4),
    // landing at 24 on the low flags byte, which turns from 6 to 7. Loading must drop the bit
    // again.
    record[2 + 6 + 11 + 5] |= 1; // the first binding's flags
    CCardNumberList list;
    Load(list, record);
    list.MoveFirst();
    EXPECT_EQ(list.GetCurrent()->GetFlags(), 6u);
}

TEST(TokenList, RecordSlotRoundTripAndAFullArray) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CSecurityContext context;
    CCardNumberList list;
    list.SetSecurityContext(&context);
    FillTwoBindings(list);

    RAW_SIGNDATA slots[2] = {};
    // Starting at 1 shows that the record goes to the slot the index names, and that the index
    // then moves on to 2.
    DWORD index = 1;
    ASSERT_EQ(list.SerializeToBlob(slots, &index, 2, FALSE), S_OK);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(Bytes(slots[1].lpData, slots[1].lpData + slots[1].dwSize), kTwoBindingRecord);
    EXPECT_EQ(slots[1].dwStorageFlags, 0u);

    // Index 2 equals the array's size, so no slot is left: the call fails, sets the context's
    // error and leaves the index alone.
    EXPECT_EQ(list.SerializeToBlob(slots, &index, 2, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(context.GetError(), int(ids::kInvalidClassName));
    EXPECT_EQ(index, 2u);

    CCardNumberList read;
    DWORD readIndex = 1;
    ASSERT_EQ(read.SerializeToBlob(slots, &readIndex, 2, TRUE), S_OK) << "works without a context of its own";
    EXPECT_EQ(readIndex, 2u);
    EXPECT_EQ(Store(read), kTwoBindingRecord);
    // The slot's data is task memory that storing allocated, and loading left it for the caller to
    // free.
    CoTaskMemFree(slots[1].lpData);
    CoUninitialize();
}

TEST(TokenList, CursorRemovalAndLookups) {
    CCardNumberList list;
    // On an empty list the moves fail and there is no current binding; a null binding is refused.
    // The options start at 0, 0 and 1, the same values that a record without options loads.
    EXPECT_FALSE(list.MoveFirst());
    EXPECT_FALSE(list.MoveLast());
    EXPECT_EQ(list.GetCurrent(), nullptr);
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.GetTypes(), 0u);
    EXPECT_EQ(list.GetMatchMode(), 0u);
    EXPECT_EQ(list.GetEventDetail(), 0u);
    EXPECT_EQ(list.GetFlags(), 1u);

    list.Add(NewBinding(TOKEN_PROCESSOR_SERIAL, {0x0A, 0x1B}, "a"));
    list.Add(NewBinding(TOKEN_SMARTCARD, {0x0A, 0x1B}, "b"));
    list.Add(NewBinding(TOKEN_PROCESSOR_SERIAL, {0x0C}, "c"));
    EXPECT_EQ(list.GetTypes(), DWORD(TOKEN_PROCESSOR_SERIAL | TOKEN_SMARTCARD));
    EXPECT_EQ(list.GetCurrent()->GetDescription().str(), "c") << "Add moves the cursor to the new binding";
    EXPECT_FALSE(list.MoveNext()) << "at the last";
    EXPECT_EQ(list.GetCurrent()->GetDescription().str(), "c");

    int index = 99;
    const BYTE value[] = {0x0A, 0x1B};
    EXPECT_TRUE(list.Find(TOKEN_SMARTCARD, value, 2, &index));
    EXPECT_EQ(index, 1);
    // A miss overwrites the earlier result, so -1 and not 1 is left.
    EXPECT_FALSE(list.Find(TOKEN_ETOKEN, value, 2, &index));
    EXPECT_EQ(index, -1);
    // The single byte 0A is a prefix of the first binding's 0A 1B, and a prefix is no match.
    EXPECT_FALSE(list.Find(TOKEN_PROCESSOR_SERIAL, value, 1, &index)) << "same bytes, other length";

    EXPECT_FALSE(list.RemoveAt(3));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCurrent()->GetDescription().str(), "a") << "the cursor goes to the first";
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST(TokenList, CopyTakesContextOptionsAndOwnValues) {
    CSecurityContext context;
    CCardNumberList source;
    source.SetSecurityContext(&context);
    FillTwoBindings(source);
    CCardNumberList copy;
    copy.Add(NewBinding(TOKEN_ETOKEN, {9}));
    copy.Copy(source);
    EXPECT_EQ(copy.GetSecurityContext(), &context);
    EXPECT_EQ(Store(copy), Store(source));
    source.MoveFirst();
    copy.MoveFirst();
    BYTE* original = nullptr;
    BYTE* copied = nullptr;
    // GetSerial gives the binding's own pointer, so different addresses prove separate buffers and
    // each list can free its own.
    source.GetCurrent()->GetSerial(&original);
    copy.GetCurrent()->GetSerial(&copied);
    EXPECT_NE(original, copied) << "a value of its own";
}

// Mode 0 gives the type's name, 1 the description, 2 the description, a colon and the value.
// Values of types other than 1 are turned into hex, then all but the last four characters become
// asterisks: five bytes give 0AFF010203 and so six asterisks and 0203, while the 23-character
// product ID keeps 7890 after 19 asterisks. Texts of four characters or fewer, such as 0AFF, come
// out unmasked.
TEST(TokenBinding, TextsByModeNeverShowAValueInClear) {
    struct Case {
        const char* name;
        DWORD type;
        Bytes value;
        const char* description;
        int mode;
        const char* text;
    };
    const Bytes productId = WithNul("12345-678-9012345-67890");
    const Case cases[] = {
        {"type text", TOKEN_SMARTCARD, {0x0A, 0xFF}, "blue", 0, "Smartcard Serial #"},
        {"type text of the demo", TOKEN_PSN_DEMO, {1}, "", 0, "Processor Serial Number-Demo"},
        {"type text of the eToken", TOKEN_ETOKEN, {1}, "", 0, "eToken"},
        {"type outside the table", 32, {1}, "x", 0, ""},
        {"description", TOKEN_SMARTCARD, {0x0A, 0xFF}, "blue", 1, "blue"},
        {"hex value masked", TOKEN_SMARTCARD, {0x0A, 0xFF, 0x01, 0x02, 0x03}, "blue", 2, "blue:******0203"},
        {"product ID masked", TOKEN_PRODUCT_ID, productId, "home", 2, "home:*******************7890"},
        {"short values stay", TOKEN_PROCESSOR_SERIAL, {0x0A, 0xFF}, "", 2, ":0AFF"},
        {"type-1 text stops at its NUL", TOKEN_PRODUCT_ID, Concat({WithNul("ab"), Ascii("cdef")}), "d", 2,
         "d:ab"},
        {"type-1 text without a NUL stops at its length", TOKEN_PRODUCT_ID, Ascii("abcdefgh"), "", 2,
         ":****efgh"},
        {"no value", TOKEN_SMARTCARD, {}, "none", 2, "none:"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCardNumber> binding(NewBinding(c.type, c.value, c.description));
        // Stale content shows that the text is cleared when there is nothing to give; the answer
        // is TRUE just when the text is not empty.
        CString text("stale");
        EXPECT_EQ(binding->GetText(c.mode, text), *c.text != '\0') << c.name;
        EXPECT_EQ(text.str(), c.text) << c.name;
    }
}

TEST(TokenBinding, CopiesOwnTheirValueAndKeepEveryField) {
    std::unique_ptr<CCardNumber> binding(NewBinding(TOKEN_ETOKEN, {1, 2, 3, 4}, "key", 0x10));
    binding->SetError(61450);
    CCardNumber copy(*binding);
    EXPECT_EQ(ValueOf(copy), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(copy.GetDescription().str(), "key");
    EXPECT_EQ(copy.GetType(), DWORD(TOKEN_ETOKEN));
    EXPECT_EQ(copy.GetFlags(), 0x10u);
    EXPECT_EQ(copy.GetError(), 61450u);
    // Destroying the source shows that the copy's value does not point into it.
    binding.reset();
    EXPECT_EQ(ValueOf(copy), (Bytes{1, 2, 3, 4}));
    // Assigning an empty binding drops the old value; with a null pointer GetSerial gives just the
    // length.
    CCardNumber empty;
    copy = empty;
    EXPECT_EQ(copy.GetSerial(nullptr), 0);
    EXPECT_EQ(copy.GetType(), 0u);
}

TEST(HexText, BytesAsUpperCaseDigits) {
    const BYTE bytes[] = {0x0A, 0xFF};
    EXPECT_STREQ(BytesToHex(bytes, 2).get(), "0AFF");
    EXPECT_STREQ(BytesToHex(bytes, 0).get(), "");
    EXPECT_EQ(HexDigit(9), '9');
    EXPECT_EQ(HexDigit(15), 'F');
    // Digits run from 0 to 15; for 16 the result is the NUL character.
    EXPECT_EQ(HexDigit(16), 0);
}

} // namespace
