// CObList and CObArray, both holding pointers they do not own.
#include "corvane/mfc/ob_array.h"
#include "corvane/mfc/ob_list.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(MfcObList, HandsItsPointersBackInOrderAndOwnsNone) {
    CSignID a(1), b(2), c(3);
    CObList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveHead(), &b);
    // RemoveAll drops the remaining &c without deleting it. All three items are locals, so a list
    // that freed its items would corrupt the stack, and c.id is read afterwards to show that c
    // survived.
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(c.id, 3u);
}

TEST(MfcObList, LongListsTakeTheFiveByteCount) {
    std::vector<CEmptyItem> items(0xFFFF);
    CObList list;
    for (auto& item : items)
        list.AddTail(&item);
    const auto bytes = storeBytes([&](CArchive& ar) { list.Serialize(ar); });
    // A count below 0xFFFF is a plain WORD. 0xFFFF itself is the escape, so this count is written
    // as FF FF and then the DWORD FF FF 00 00. The last FF FF already belongs to the first item,
    // as its new-class tag.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), bytesOf("FF FF FF FF 00 00 FF FF"));
    CObList read;
    loadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetCount(), 0xFFFF);
    // Loading created these items on the heap and the list does not own them, so the test must
    // delete each one.
    while (!read.IsEmpty())
        delete read.RemoveHead();
}

TEST(MfcObArray, GrowsWithNullsAndShifts) {
    CSignID a(1), b(2), c(3);
    CObArray array;
    EXPECT_EQ(array.Add(&a), 0);
    array.SetAtGrow(3, &c);
    EXPECT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(1), nullptr);
    array.InsertAt(1, &b);
    EXPECT_EQ(array[1], &b);
    EXPECT_EQ(array.GetSize(), 5);
    // The array is now a, b, null, null, c, so removing three from index 1 leaves a, c.
    array.RemoveAt(1, 3);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[1], &c);
    // Index 1 exists, but 1 + 2 passes the size of 2, so the call throws.
    EXPECT_THROW(array.RemoveAt(1, 2), std::out_of_range);
}

} // namespace
