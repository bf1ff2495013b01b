// CObList walked by POSITION and CObArray growing, both holding pointers they do not own.
#include "corvane/mfc/ob_array.h"
#include "corvane/mfc/ob_list.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<DWORD> idsOf(CObList& list) {
    std::vector<DWORD> ids;
    for (POSITION p = list.GetHeadPosition(); p;)
        ids.push_back(static_cast<CSignID*>(list.GetNext(p))->id);
    return ids;
}

TEST(MfcObList, InsertsRemovesAndWalksBothWays) {
    CSignID a(1), b(2), c(3), d(4);
    CObList list(10);
    EXPECT_TRUE(list.IsEmpty());
    const POSITION pb = list.AddTail(&b);
    list.AddHead(&a);
    const POSITION pd = list.AddTail(&d);
    list.InsertBefore(pd, &c);
    EXPECT_EQ(idsOf(list), (std::vector<DWORD>{1, 2, 3, 4}));
    EXPECT_EQ(list.Find(&c), list.FindIndex(2));
    EXPECT_EQ(list.Find(&a, pb), nullptr);
    EXPECT_EQ(list.FindIndex(4), nullptr);

    std::vector<DWORD> backwards;
    for (POSITION p = list.GetTailPosition(); p;)
        backwards.push_back(static_cast<CSignID*>(list.GetPrev(p))->id);
    EXPECT_EQ(backwards, (std::vector<DWORD>{4, 3, 2, 1}));

    list.RemoveAt(pb);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(idsOf(list), (std::vector<DWORD>{3}));
    list.InsertAfter(list.GetHeadPosition(), &d);
    list.SetAt(list.GetTailPosition(), &b);
    EXPECT_EQ(idsOf(list), (std::vector<DWORD>{3, 2}));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(MfcObList, LongListsTakeTheFiveByteCount) {
    std::vector<CEmptyItem> items(0xFFFF);
    CObList list;
    for (auto& item : items)
        list.AddTail(&item);
    const auto bytes = storeBytes([&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8), bytesOf("FF FF FF FF 00 00 FF FF"));
    CObList read;
    loadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetCount(), 0xFFFF);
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
    EXPECT_EQ(array.GetUpperBound(), 4);
    array.RemoveAt(1, 3);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[1], &c);
    EXPECT_THROW(array.RemoveAt(1, 2), std::out_of_range);
}

} // namespace
