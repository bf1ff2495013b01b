// The shared linked list: positions, renumbering and the count limit.
#include "corvane/services/common/linked_list.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The list stores plain pointers, so small integers serve as entries; nothing here dereferences or
// frees them.
void* entry(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

std::vector<uintptr_t> entries(CLinkedList& list) {
    std::vector<uintptr_t> all;
    for (ULONG i = 0; i < list.count(); ++i) {
        void* e = nullptr;
        EXPECT_TRUE(list.GetAt(i, &e));
        all.push_back(reinterpret_cast<uintptr_t>(e));
    }
    return all;
}

TEST(FieldsLinkedList, InsertAndRemoveAtEveryPlace) {
    CLinkedList list;
    void* e = nullptr;
    EXPECT_FALSE(list.GetAt(0, &e));
    EXPECT_FALSE(list.RemoveAt(0));
    EXPECT_TRUE(list.InsertBefore(0, entry(2))); // empty list: appends
    EXPECT_TRUE(list.Prepend(entry(1)));
    EXPECT_TRUE(list.Append(entry(4)));
    EXPECT_TRUE(list.InsertBefore(2, entry(3)));
    // An index past the end appends: with four entries present, 9 puts the 5 last.
    EXPECT_TRUE(list.InsertBefore(9, entry(5)));
    EXPECT_EQ(entries(list), (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(list.RemoveAt(0));
    // Indexes shift after each removal: 2,3,4,5 loses the 5 at index 3, then the 3 at index 1,
    // leaving 2,4.
    EXPECT_TRUE(list.RemoveAt(3));
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(entries(list), (std::vector<uintptr_t>{2, 4}));
    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(list.count(), 0u);
    // Appending after the list was emptied shows that no stale end is left behind.
    EXPECT_TRUE(list.Append(entry(7)));
    EXPECT_EQ(entries(list), (std::vector<uintptr_t>{7}));
}

TEST(FieldsLinkedList, GrowsToOnePastTheLimitAtTheEnds) {
    CLinkedList list;
    // The <= makes one more append than the limit, so the last one runs with the count equal to it
    // and still succeeds.
    for (ULONG i = 0; i <= CLinkedList::kCountLimit; ++i)
        ASSERT_TRUE(list.Append(entry(1)));
    EXPECT_EQ(list.count(), 2000001u);
    EXPECT_FALSE(list.Append(entry(2)));
    EXPECT_FALSE(list.Prepend(entry(2)));
    // An insert before an inner entry is not held to the limit that stops both ends.
    EXPECT_TRUE(list.InsertBefore(1, entry(3)));
    EXPECT_EQ(list.count(), 2000002u);
}

} // namespace
