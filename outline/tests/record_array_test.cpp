/*
 * Exercises the growable record array, mostly through a typed wrapper for records of two LONGs
 * that grows 32 slots at a time. Tests fill an array with numbered records, edit it and read the
 * keys back, so a lost, doubled or moved record shows up as a wrong number. Counts are SHORT,
 * which is why several tests work right at the largest count that whole growth steps allow. Adding
 * singly, by range and through a gatherer is held to the same limit.
 */
#include "corvane/outline/record_array.h"

#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

struct Record {
    LONG a;
    LONG b;
};

using Records = CTypedRecordArray<Record, 32>;

std::vector<LONG> Keys(const Records& records) {
    std::vector<LONG> keys;
    for (SHORT i = 0; i < records.GetSize(); ++i)
        keys.push_back(records[i].a);
    return keys;
}

// Numbering restarts at 0 on each call, so filling twice repeats the keys. It appends and never
// clears: 26 more after a count of 6 makes 32.
Records& Filled(Records& records, int count) {
    for (int i = 0; i < count; ++i)
        records.Add(Record{i, -i});
    return records;
}

TEST(RecordArray, ElementSizesRoundUpToWholeWords) {
    const std::pair<SHORT, SHORT> cases[] = {{1, 4}, {2, 4}, {4, 4}, {5, 8}, {36, 36}, {160, 160}};
    for (const auto& [asked, slot] : cases)
        EXPECT_EQ(CRecordArray(asked, 32).GetElementSize(), slot) << "asked " << asked;
}

TEST(RecordArray, GetAtAnswersOnlyInsideTheCount) {
    Records records;
    Filled(records, 3);
    EXPECT_EQ(records.GetAt(-1), nullptr);
    EXPECT_EQ(records.GetAt(3), nullptr);
    ASSERT_NE(records.GetAt(2), nullptr);
    EXPECT_EQ(records.GetAt(2)->a, 2);
}

TEST(RecordArray, SetAtGrowGrowsByWholeStepsAndZeroesSkippedSlots) {
    Records records;
    // Index 5 in an empty array takes one step of 32 slots and makes the count 6. Slots 0 to 4 now
    // count as records, so they must read as zero.
    records.SetAtGrow(5, Record{7, 8});
    EXPECT_EQ(records.GetCapacity(), 32);
    EXPECT_EQ(records.GetSize(), 6);
    for (SHORT i = 0; i < 5; ++i)
        EXPECT_EQ(records[i].a | records[i].b, 0) << i;

    Filled(records, 26); // count 32
    // Index 32 is the first slot past the block, so a second step is due; the negative index below
    // leaves the count at 33.
    records.SetAtGrow(32, Record{1, 1});
    EXPECT_EQ(records.GetCapacity(), 64);
    records.SetAtGrow(-1, Record{1, 1});
    EXPECT_EQ(records.GetSize(), 33);
}

TEST(RecordArray, AddOfItsOwnRecordSurvivesTheBlockBeingReplaced) {
    Records records;
    Filled(records, 32);
    records.Add(*records.GetAt(5)); // the block grows while the source still lies in it
    EXPECT_EQ(records[32].a, 5);
    EXPECT_EQ(records[32].b, -5);
}

TEST(RecordArray, SixteenBitLimitStoresNothing) {
    Records records;
    // 32736 is 1023 steps of 32; one step more would be 32768, past the SHORT maximum of 32767. A
    // refused Add returns the unchanged count, which is also the index a successful one would
    // return, so the return value alone does not tell them apart.
    Filled(records, 32736);
    EXPECT_EQ(records.Add(Record{1, 1}), 32736);
    EXPECT_EQ(records.GetSize(), 32736);
    records.SetAtGrow(32740, Record{1, 1});
    EXPECT_EQ(records.GetSize(), 32736);

    CTypedRecordArray<Record, 8> steps8;
    for (int i = 0; i < 32760; ++i)
        steps8.Add(Record{i, 0});
    EXPECT_EQ(steps8.Add(Record{1, 1}), 32760);
    EXPECT_EQ(steps8.GetSize(), 32760);
}

TEST(RecordArray, AddRangeEndsAsTheSameAddsWouldAndStopsAtTheLimit) {
    std::vector<Record> many;
    for (int i = 0; i < 32740; ++i)
        many.push_back(Record{i, -i});
    // Pairs of records to add and records already there. 29 after 3 ends exactly at one full
    // block, 31 after 3 needs a second one, and 32740 after 40 stops at the limit with 32696
    // stored.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 0},  {32, 0},  {33, 0}, {0, 3},     {1, 3},
                                         {29, 3}, {31, 3}, {100, 3}, {1, 40}, {32740, 40}};
    for (const auto& [count, before] : cases) {
        Records one;
        Records range;
        Filled(one, before);
        Filled(range, before);
        for (int i = 0; i < count; ++i)
            one.Add(many[std::size_t(i)]);
        const int stored = range.AddRange(std::span(many.data(), std::size_t(count)));
        SCOPED_TRACE(testing::Message() << count << " after " << before);
        EXPECT_EQ(stored, range.GetSize() - before);
        EXPECT_EQ(range.GetSize(), one.GetSize());
        EXPECT_EQ(range.GetCapacity(), one.GetCapacity());
        // GetAt(0) gives null on an empty array, so only filled ones are compared. The comparison
        // covers the capacity, not just the count.
        if (one.GetSize() > 0) {
            EXPECT_EQ(std::memcmp(range.GetAt(0), one.GetAt(0),
                                  std::size_t(one.GetCapacity()) * std::size_t(one.GetElementSize())),
                      0)
                << "records and the zero bytes behind them";
        }
    }
    Records full;
    EXPECT_EQ(full.AddRange(many), 32736);
    EXPECT_EQ(full.AddRange(many), 0);
    EXPECT_EQ(full.GetSize(), 32736);
    EXPECT_EQ(CRecordArray(8, 0).AddRange(many.data(), 3), 0) << "an array without grow step stays empty";
}

TEST(RecordArray, GathererRefusesWhereAddWouldAndStoresInOneStep) {
    Records records;
    Filled(records, 32730);
    CRecordGatherer gathered(records);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(gathered.Add(Record{i, 0})) << i;
    EXPECT_FALSE(gathered.Add(Record{6, 0})) << "the seventh would pass the limit of 32736";
    EXPECT_EQ(records.GetSize(), 32730) << "nothing is stored before Store";
    // Gathered records can still be changed until Store; this edit must reach the array.
    gathered.Gathered().front().b = 7;
    gathered.Store();
    EXPECT_EQ(records.GetSize(), 32736);
    EXPECT_EQ(records[32730].b, 7);
    EXPECT_EQ(records[32735].a, 5);
    EXPECT_TRUE(gathered.Gathered().empty());
}

TEST(RecordArray, InsertAtAFullArrayLosesNoRecord) {
    Records records;
    Filled(records, 32736);
    // Refusing is what keeps every record: shifting up by one would push the last one out of a
    // full array.
    records.InsertAt(0, Record{-1, 0});
    EXPECT_EQ(records.GetSize(), 32736);
    EXPECT_EQ(records[0].a, 0);
    EXPECT_EQ(records[32735].a, 32735);
}

TEST(RecordArray, InsertRemoveAndRotateKeepRecordOrder) {
    struct Case {
        const char* what;
        void (*edit)(Records&);
        std::vector<LONG> keys;
    };
    const Case cases[] = {
        {"insert in the middle",
         [](Records& r) {
             r.InsertAt(2, Record{9, 0});
         },
         {0, 1, 9, 2, 3, 4}},
        {"insert at the front",
         [](Records& r) {
             r.InsertAt(0, Record{9, 0});
         },
         {9, 0, 1, 2, 3, 4}},
        {"insert past the end appends",
         [](Records& r) {
             // Unlike SetAtGrow, an index far past the count leaves no gap here: the record lands
             // at 5.
             r.InsertAt(20, Record{9, 0});
         },
         {0, 1, 2, 3, 4, 9}},
        {"negative insert does nothing",
         [](Records& r) {
             r.InsertAt(-1, Record{9, 0});
         },
         {0, 1, 2, 3, 4}},
        {"remove two", [](Records& r) { r.RemoveAt(1, 2); }, {0, 3, 4}},
        {"remove past the count does nothing", [](Records& r) { r.RemoveAt(4, 2); }, {0, 1, 2, 3, 4}},
        {"rotate by two", [](Records& r) { r.RotateLeft(2); }, {2, 3, 4, 0, 1}},
        {"rotate by zero", [](Records& r) { r.RotateLeft(0); }, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Records records;
        Filled(records, 5);
        c.edit(records);
        EXPECT_EQ(Keys(records), c.keys) << c.what;
    }
}

TEST(RecordArray, RemoveKeepsTheBlockAndRemoveAllFreesIt) {
    Records records;
    Filled(records, 5);
    records.RemoveAt(3, 2);
    EXPECT_EQ(records.GetCapacity(), 32);
    records.RemoveAll();
    EXPECT_EQ(records.GetSize(), 0);
    EXPECT_EQ(records.GetCapacity(), 0);
    // The element size outlives the freed block, so the same array can be filled again.
    EXPECT_EQ(records.GetElementSize(), 8);
    records.Add(Record{4, 4});
    EXPECT_EQ(records[0].a, 4);
}

TEST(RecordArray, ShortValuesSitLittleEndianInFourByteSlots) {
    CShortRecordArray values;
    EXPECT_EQ(values.Add(SHORT(0x1234)), 0);
    EXPECT_EQ(values.Add(SHORT(-2)), 1);
    EXPECT_EQ(values.GetElementSize(), 4);
    EXPECT_EQ(values.GetAt(0), 0x1234);
    EXPECT_EQ(values.GetAt(1), -2);
    // The qualified call reaches the base class's view of the slot's bytes; the derived GetAt
    // returns the value instead.
    const BYTE* slot = values.CRecordArray::GetAt(0);
    EXPECT_EQ(slot[0], 0x34);
    EXPECT_EQ(slot[1], 0x12);
}

TEST(RecordArray, ReadOnlyArrayWithoutGrowStepNeverGrows) {
    CRecordArray readOnly(8, 0);
    const Record r{1, 2};
    EXPECT_EQ(readOnly.Add(&r), 0);
    EXPECT_EQ(readOnly.GetSize(), 0);
}

} // namespace
