// Class headers, schemas and the numbering that classes and objects share within one archive.
#include "corvane/mfc/exception.h"
#include "corvane/mfc/ob_list.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks how an archive names classes, by comparing stored bytes with literal ones and then
// loading them again. The first use of a class writes FF FF, schema, name length and name; later
// uses write its number with the high bit set. Classes and objects draw their numbers from one
// counter, so the tests follow that counter closely, up to the point where a number no longer fits
// the two-byte tag. The last tests cover stored schemas, derived classes and lookup by name.
TEST(MfcArchiveClasses, IdentifierListMatchesItsKnownBytes) {
    CSignID first(100), second(200);
    CObList list;
    list.AddTail(&first);
    list.AddTail(&second);
    const auto bytes = storeBytes([&](CArchive& ar) { list.Serialize(ar); });
    // Count 2, then the full header with schema 1 and id 100 (64 hex). The class took number 1, so
    // the second item starts with 01 80, that is 0x8001, and has just its id 200 (C8 hex) after
    // it.
    EXPECT_EQ(bytes, bytesOf("02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 01 80 C8 00 00 00"));

    CObList read;
    loadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_EQ(read.GetCount(), 2);
    // The declarators run left to right, so a gets the first item. RemoveHead does not delete, so
    // the unique_ptrs free the loaded objects.
    std::unique_ptr<CObject> a(read.RemoveHead()), b(read.RemoveHead());
    ASSERT_TRUE(a->GetRuntimeClass()->IsDerivedFrom(RUNTIME_CLASS(CSignID)));
    EXPECT_EQ(static_cast<CSignID&>(*a).id, 100u);
    EXPECT_EQ(static_cast<CSignID&>(*b).id, 200u);
    EXPECT_EQ(static_cast<CSignID&>(*b).schemaSeen, 1u) << "the schema of the class's first header";
}

TEST(MfcArchiveClasses, ClassesAndObjectsShareOneCounter) {
    CSignID id(7);
    CFixedItem fixed;
    fixed.name = "Arial";
    fixed.size = 3;
    CEmptyItem empty;
    const auto bytes = storeBytes([&](CArchive& ar) {
        ar.WriteClass(RUNTIME_CLASS(CShapePart)); // class 1 (class form, no object number)
        ar.WriteObject(&id);                      // class 2, object 3
        ar.WriteObject(&fixed);                   // class 4, object 5
        ar.WriteObject(&id);                      // known class 2, object 6
        ar.WriteObject(&empty);                   // class 7, object 8
        ar.WriteObject(nullptr);                  // the absent object
        ar.WriteClass(RUNTIME_CLASS(CShapePart)); // known class 1
        ar.WriteObject(&empty);                   // known class 7, object 9
        ar.WriteObject(&fixed);                   // known class 4, object 10
    });
    // A repeated object is stored in full again, not as a reference to its earlier number: the
    // second id is 02 80 followed by its payload. The counter still moves on for it, which is why
    // CEmptyItem becomes class 7 and not 6. CEmptyItem has no payload, so its later use is the
    // bare tag 07 80.
    EXPECT_EQ(bytes, bytesOf("FF FF 01 00 0A 00 'CShapePart'"
                             " FF FF 01 00 07 00 'CSignID' 07 00 00 00"
                             " FF FF 00 00 0A 00 'CFixedItem' 05 'Arial' 03 00 00 00"
                             " 02 80 07 00 00 00"
                             " FF FF 03 00 0A 00 'CEmptyItem'"
                             " 00 00"
                             " 01 80"
                             " 07 80"
                             " 04 80 05 'Arial' 03 00 00 00"));

    // Reading back without the absent object, which a reader refuses.
    const auto withoutAbsent = storeBytes([&](CArchive& ar) {
        // The absent object took no number, so leaving it out shifts none of the later ones.
        ar.WriteClass(RUNTIME_CLASS(CShapePart));
        ar.WriteObject(&id);
        ar.WriteObject(&fixed);
        ar.WriteObject(&id);
        ar.WriteObject(&empty);
        ar.WriteClass(RUNTIME_CLASS(CShapePart));
        ar.WriteObject(&empty);
        ar.WriteObject(&fixed);
    });
    loadBytes(withoutAbsent, [](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CShapePart));
        EXPECT_EQ(ar.GetObjectSchema(), 1u);
        EXPECT_EQ(ar.GetObjectSchema(), UINT(-1)) << "the schema is handed out once";
        EXPECT_EQ(ar.ReadObjectOf<CSignID>()->id, 7u);
        EXPECT_EQ(ar.ReadObjectOf<CFixedItem>()->name, "Arial");
        EXPECT_EQ(ar.ReadObjectOf<CSignID>()->id, 7u);
        EXPECT_NE(ar.ReadObjectOf<CEmptyItem>(), nullptr);
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CShapePart)), RUNTIME_CLASS(CShapePart));
        // Asking for the base class CObject accepts the CEmptyItem stored here.
        EXPECT_NE(ar.ReadObject(RUNTIME_CLASS(CObject)), nullptr);
        EXPECT_EQ(ar.ReadObjectOf<CFixedItem>()->size, 3u);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    });
}

TEST(MfcArchiveClasses, NumbersFrom0x7FFFTakeTheBigForm) {
    CEmptyItem item;
    constexpr int kItems = 0x7FFC; // class 1 and objects 2 .. 0x7FFD
    const auto bytes = storeBytes([&](CArchive& ar) {
        for (int i = 0; i < kItems; ++i)
            ar.WriteObject(&item);
        ar.WriteClass(RUNTIME_CLASS(CShapePart)); // 0x7FFE
        ar.WriteClass(RUNTIME_CLASS(CSignID));    // 0x7FFF
        ar.WriteClass(RUNTIME_CLASS(CShapePart));
        ar.WriteClass(RUNTIME_CLASS(CSignID));
        ar.WriteObject(&item);
    });
    // The first item has a full header, 6 + 10 bytes for 'CEmptyItem', and each of the others is a
    // two-byte tag.
    const size_t itemsEnd = 6 + 10 + 2 * (kItems - 1);
    // After the items come two new headers (16 and 13 bytes), a small tag for 0x7FFE, a big one
    // for 0x7FFF (2 + 4 bytes) and a small tag for class 1.
    ASSERT_EQ(bytes.size(), itemsEnd + 16 + 13 + 2 + 6 + 2);
    const std::vector<BYTE> tail(bytes.begin() + itemsEnd, bytes.end());
    // 0x7FFE with the high bit is 0xFFFE, still a usable tag. 0x7FFF would become 0xFFFF, which
    // marks a new class, so it is stored as FF 7F followed by the dword 0x80007FFF.
    EXPECT_EQ(tail, bytesOf("FF FF 01 00 0A 00 'CShapePart' FF FF 01 00 07 00 'CSignID'"
                            " FE FF FF 7F FF 7F 00 80 01 80"));

    loadBytes(bytes, [&](CArchive& ar) {
        for (int i = 0; i < kItems; ++i)
            ASSERT_NE(ar.ReadObjectOf<CEmptyItem>(), nullptr);
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CShapePart));
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CSignID));
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CShapePart)), RUNTIME_CLASS(CShapePart));
        EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CSignID)), RUNTIME_CLASS(CSignID));
        EXPECT_NE(ar.ReadObjectOf<CEmptyItem>(), nullptr);
    });
}

TEST(MfcArchiveClasses, VersionableClassesAcceptAnyStoredSchema) {
    // The header carries schema 5, while the class itself writes 1; the object is told the stored
    // one. 2A hex is the id 42.
    const auto bytes = bytesOf("FF FF 05 00 07 00 'CSignID' 2A 00 00 00");
    loadBytes(bytes, [](CArchive& ar) {
        auto id = ar.ReadObjectOf<CSignID>();
        EXPECT_EQ(id->schemaSeen, 5u);
        EXPECT_EQ(id->id, 42u);
    });
}

TEST(MfcArchiveClasses, DerivedClassesSatisfyTheirBase) {
    CDerivedID derived;
    derived.id = 9;
    const auto bytes = storeBytes([&](CArchive& ar) { ar.WriteObject(&derived); });
    loadBytes(bytes, [](CArchive& ar) {
        // The class name in the record decides which type is created; the type asked for only has
        // to be one of its bases.
        auto id = ar.ReadObjectOf<CSignID>();
        EXPECT_EQ(id->GetRuntimeClass(), RUNTIME_CLASS(CDerivedID));
        EXPECT_EQ(id->id, 9u);
    });
}

TEST(MfcArchiveClasses, OnlySerialClassesAreFoundByName) {
    EXPECT_EQ(corvane::findSerialClass("CSignID"), RUNTIME_CLASS(CSignID));
    EXPECT_EQ(corvane::findSerialClass("csignid"), nullptr);
    EXPECT_EQ(corvane::findSerialClass("CDynamicOnly"), nullptr);
    EXPECT_EQ(corvane::findSerialClass("CObject"), nullptr);
    CDynamicOnly dynamic;
    EXPECT_TRUE(dynamic.GetRuntimeClass()->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dynamic.GetRuntimeClass()->IsDerivedFrom(RUNTIME_CLASS(CSignID)));
    // A class without serial support is refused when storing, before a record that could not be
    // loaded is handed back.
    EXPECT_THROW(storeBytes([&](CArchive& ar) { ar.WriteObject(&dynamic); }), CArchiveException);
}

} // namespace
