// Malformed records: each gives its archive failure, never a read outside the record.
#include "corvane/mfc/exception.h"
#include "corvane/mfc/ob_list.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Feeds damaged records to the archive and checks the cause of the exception each one gives. A
// Reader value says which call sequence parses a record, read() carries it out, and the kMalformed
// table pairs bytes with a reader and the expected cause. Short data gives endOfFile, a wrong
// class badClass or badSchema, and a number that names no known class badIndex. A separate test
// looks at what a list keeps when loading fails halfway.
enum class Reader {
    IdObject,    // one CSignID in object form
    IdList,      // an object list of CSignID items
    ShapeClass,  // CShapePart in class form, then a text field
    FixedObject, // one CFixedItem (schema 0) in object form
    Text,        // one text
    Count,       // one count
};

// The results are dropped, because only the exception matters.
void read(Reader reader, CArchive& ar) {
    switch (reader) {
    case Reader::IdObject:
        ar.ReadObjectOf<CSignID>();
        break;
    case Reader::IdList: {
        // Items are asked for as CSignID, while CObList::Serialize asks for CObject. A second item
        // of another class therefore fails here with badClass.
        for (DWORD n = ar.ReadCount(); n > 0; --n)
            ar.ReadObjectOf<CSignID>();
        break;
    }
    case Reader::ShapeClass: {
        // The class form reads only the header, so the text field after it is read separately.
        ar.SerializeClass(RUNTIME_CLASS(CShapePart));
        CString text;
        ar >> text;
        break;
    }
    case Reader::FixedObject:
        ar.ReadObjectOf<CFixedItem>();
        break;
    case Reader::Text: {
        CString text;
        ar >> text;
        break;
    }
    case Reader::Count:
        ar.ReadCount();
        break;
    }
}

// The bytes use the notation of bytesOf, hex pairs with quoted plain text, and cause is the
// m_cause expected from the exception.
struct Malformed {
    const char* name;
    Reader reader;
    const char* bytes;
    int cause;
};

// In the list cases the first CSignID class is number 1 and its object number 2. So 02 80 names an
// object as if it were a class, 03 80 a number not given out yet, and 02 00 lacks the class bit;
// FF 7F 02 00 00 00 is the same mistake in the big form. The length cases claim far more than is
// there: the huge wide text has 0x7FFFFFFF units, which doubles to 0xFFFFFFFE bytes and still fits
// a dword, so it must fail for lack of data.
const Malformed kMalformed[] = {
    // Truncated at each field of a class header and payload.
    {"empty record", Reader::IdObject, "", CArchiveException::endOfFile},
    {"half a tag", Reader::IdObject, "FF", CArchiveException::endOfFile},
    {"no schema", Reader::IdObject, "FF FF", CArchiveException::endOfFile},
    {"no name length", Reader::IdObject, "FF FF 01 00", CArchiveException::endOfFile},
    {"name cut short", Reader::IdObject, "FF FF 01 00 07 00 'CSign'", CArchiveException::endOfFile},
    {"huge name length", Reader::IdObject, "FF FF 01 00 FF FF 'CSignID'", CArchiveException::endOfFile},
    {"payload cut short", Reader::IdObject, "FF FF 01 00 07 00 'CSignID' 64 00",
     CArchiveException::endOfFile},
    {"big tag without its number", Reader::IdObject, "FF 7F 01 00", CArchiveException::endOfFile},
    {"list count cut short", Reader::IdList, "FF FF 02", CArchiveException::endOfFile},
    {"list shorter than its count", Reader::IdList,
     "03 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 01 80 C8 00 00 00", CArchiveException::endOfFile},
    {"field after a class form cut short", Reader::ShapeClass, "FF FF 01 00 0A 00 'CShapePart' 05 'ab'",
     CArchiveException::endOfFile},
    // Classes that are not the ones asked for.
    {"unknown class", Reader::IdObject, "FF FF 01 00 07 00 'CSignXX' 64 00 00 00",
     CArchiveException::badClass},
    {"name differs in case", Reader::IdObject, "FF FF 01 00 07 00 'CSIGNID' 64 00 00 00",
     CArchiveException::badClass},
    {"another registered class", Reader::IdObject, "FF FF 01 00 0A 00 'CShapePart'",
     CArchiveException::badClass},
    {"class form of another class", Reader::ShapeClass, "FF FF 01 00 07 00 'CSignID'",
     CArchiveException::badClass},
    {"a class that cannot be archived", Reader::IdObject, "FF FF FF FF 0C 00 'CDynamicOnly'",
     CArchiveException::badClass},
    {"second item of another class", Reader::IdList,
     "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 FF FF 00 00 0A 00 'CFixedItem' 00 00 00 00 00",
     CArchiveException::badClass},
    {"schema 0 class with schema 1", Reader::FixedObject, "FF FF 01 00 0A 00 'CFixedItem' 00 00 00 00 00",
     CArchiveException::badSchema},
    // Numbers that name no class read before.
    {"absent object", Reader::IdObject, "00 00", CArchiveException::badIndex},
    {"reference to an object", Reader::IdList, "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 02 00",
     CArchiveException::badIndex},
    {"class number of an object", Reader::IdList, "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 02 80",
     CArchiveException::badIndex},
    {"class number 0", Reader::IdObject, "00 80 64 00 00 00", CArchiveException::badIndex},
    {"class number before any class", Reader::IdObject, "01 80 64 00 00 00", CArchiveException::badIndex},
    {"class number beyond the highest", Reader::IdList, "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 03 80",
     CArchiveException::badIndex},
    {"big form naming an object", Reader::IdList,
     "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 FF 7F 02 00 00 00", CArchiveException::badIndex},
    {"big form beyond the highest", Reader::IdList,
     "02 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 FF 7F FF FF FF FF", CArchiveException::badIndex},
    {"class form given a null tag", Reader::ShapeClass, "00 00", CArchiveException::badIndex},
    // Lengths larger than what is left.
    {"text longer than the record", Reader::Text, "05 'abcd'", CArchiveException::endOfFile},
    {"three-byte text length cut short", Reader::Text, "FF 00", CArchiveException::endOfFile},
    {"seven-byte text length cut short", Reader::Text, "FF FF FF 00 00 01", CArchiveException::endOfFile},
    {"four-gigabyte text", Reader::Text, "FF FF FF FF FF FF FF 'abc'", CArchiveException::endOfFile},
    {"wide text without its length", Reader::Text, "FF FE FF", CArchiveException::endOfFile},
    {"wide text cut in a character", Reader::Text, "FF FE FF 02 41 00 42", CArchiveException::endOfFile},
    {"huge wide text", Reader::Text, "FF FE FF FF FF FF FF FF FF 7F 41 00", CArchiveException::endOfFile},
    {"five-byte count cut short", Reader::Count, "FF FF 01 00", CArchiveException::endOfFile},
};

TEST(MfcArchiveMalformed, EachGivesItsFailure) {
    for (const auto& c : kMalformed) {
        SCOPED_TRACE(c.name);
        // If a record loads without an exception the cause stays none, which matches no row of the
        // table, so the case fails.
        int cause = CArchiveException::none;
        try {
            loadBytes(bytesOf(c.bytes), [&](CArchive& ar) { read(c.reader, ar); });
        } catch (const CArchiveException& e) {
            // Other exception types are not caught, so a std::bad_alloc from an oversized length
            // would also fail the test.
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, c.cause);
    }
}

// The count promises three items, but the second has only two of the four bytes of its id. The
// first was already complete and in the list, so it has to survive the exception and the failed
// one must not be added.
TEST(MfcArchiveMalformed, ObjectsReadBeforeAFailureStayWithTheList) {
    CObList list;
    try {
        loadBytes(bytesOf("03 00 FF FF 01 00 07 00 'CSignID' 64 00 00 00 01 80 C8 00"),
                  [&](CArchive& ar) { list.Serialize(ar); });
        FAIL() << "the third item is missing";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    ASSERT_EQ(list.GetCount(), 1);
    // The loaded object is now owned here and freed at the end of the test.
    std::unique_ptr<CObject> first(list.RemoveHead());
    EXPECT_EQ(static_cast<CSignID&>(*first).id, 100u);
}

} // namespace
