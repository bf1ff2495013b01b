// The bounded cursor: it writes and reads exactly the archive's forms, and nothing it reads or writes
// ever passes the end of its bytes.
#include "corvane/mfc/mem_buffer.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The bytes that `write` puts into a cursor of exactly `size` bytes; empty when a write fails.
template <class Write> Bytes cursorBytes(size_t size, Write write) {
    Bytes bytes(size);
    CMemBuffer buffer;
    buffer.Attach(bytes.data(), DWORD(bytes.size()));
    // The buffer has exactly the expected size, so a write that is too long fails and one that is
    // too short leaves bytes remaining. Both give an empty result, which then differs from the
    // archive's bytes.
    if (!write(buffer) || buffer.GetRemaining() != 0)
        return {};
    return bytes;
}

// The alphabet repeated up to the length, so that bytes copied from the wrong offset show up in a
// comparison, which a run of one letter would hide.
std::string letters(size_t length) {
    std::string text(length, 'a');
    for (size_t i = 0; i < length; ++i)
        text[i] = char('a' + i % 26);
    return text;
}

TEST(MemBuffer, CountsAndTextsAreTheArchivesBytes) {
    // The values sit on both sides of the change in form: 0xFFFE is the last count that fits the
    // two-byte form, and 0xFFFF the first that takes six bytes, since FF FF announces a DWORD.
    for (const DWORD count : {0u, 1u, 0xFFFEu, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        const Bytes archived = storeBytes([&](CArchive& ar) { ar.WriteCount(count); });
        ASSERT_EQ(CountSize(count), archived.size());
        EXPECT_EQ(cursorBytes(archived.size(), [&](CMemBuffer& b) { return WriteCount(b, count); }),
                  archived);
        CMemBuffer reader;
        reader.Attach(static_cast<const void*>(archived.data()), DWORD(archived.size()));
        DWORD read = 0;
        ASSERT_TRUE(ReadCount(reader, &read));
        EXPECT_EQ(read, count);
    }
    // A length up to 254 takes one byte. From 255 it is FF and a WORD, and from 0xFFFE it is FF FF
    // FF and a DWORD. 0xFFFE cannot be a WORD length, because FF FE FF marks wide text.
    for (const size_t length : {0u, 254u, 255u, 0xFFFDu, 0xFFFEu, 0x10000u}) {
        SCOPED_TRACE(length);
        const std::string text = letters(length);
        const Bytes archived = storeBytes([&](CArchive& ar) { ar << CString(text.c_str()); });
        ASSERT_EQ(PackedStringSize(text), archived.size());
        EXPECT_EQ(cursorBytes(archived.size(), [&](CMemBuffer& b) { return WritePackedString(b, text); }),
                  archived);
        CMemBuffer reader;
        reader.Attach(static_cast<const void*>(archived.data()), DWORD(archived.size()));
        std::string read;
        ASSERT_TRUE(ReadPackedString(reader, &read));
        EXPECT_EQ(read, text);
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
}

TEST(MemBuffer, WideTextsReadAsTheArchiveReadsThem) {
    // FF FE FF marks wide text and 04 counts its UTF-16 units: 0061, 00E9, 20AC and 0442. The
    // final 2A lies outside the text.
    const Bytes wide = bytesOf("FF FE FF 04 61 00 E9 00 AC 20 42 04 2A");
    std::string fromArchive;
    loadBytes(wide, [&](CArchive& ar) {
        CString text;
        ar >> text;
        fromArchive = text.str();
    });
    CMemBuffer reader;
    reader.Attach(static_cast<const void*>(wide.data()), DWORD(wide.size()));
    std::string read;
    ASSERT_TRUE(ReadPackedString(reader, &read));
    EXPECT_EQ(read, fromArchive);
    EXPECT_EQ(read, "a\xE9\x80?");
    // The prefix and the text take 12 of the 13 bytes, so the cursor must stop before the 2A.
    EXPECT_EQ(reader.GetRemaining(), 1u);
}

TEST(MemBuffer, LengthsThatPassTheEndReadNothing) {
    const char* lies[] = {
        "05 'abcd'",                        // one more than is there
        "FF FF FF FF FF FF 7F 'ab'",        // 0x7FFFFFFF
        "FF FF FF FF FF FF FF 'ab'",        // 0xFFFFFFFF
        "FF FE FF 03 61 00 62 00",          // three wide characters, two there
        "FF FE FF FF FF FF 00 00 00 80 61", // 0x80000000 wide characters: the doubled length overflows
        "FF FE FF FF FF FF FF FF FF 7F 61", // 0x7FFFFFFF wide characters
        "FF FF",                            // the prefix itself ends
    };
    for (const char* lie : lies) {
        SCOPED_TRACE(lie);
        const Bytes bytes = bytesOf(lie);
        CMemBuffer reader;
        reader.Attach(static_cast<const void*>(bytes.data()), DWORD(bytes.size()));
        std::string read = "kept";
        // A length has to be held against what remains before it is used. Doubled in 32 bits,
        // 0x80000000 gives 0 and would seem to fit.
        EXPECT_FALSE(ReadPackedString(reader, &read));
        // A failed read leaves the caller's string as it was.
        EXPECT_EQ(read, "kept");
    }
}

TEST(MemBuffer, TheCursorNeverPassesItsEnd) {
    BYTE bytes[4] = {1, 2, 3, 4};
    CMemBuffer buffer;
    BYTE out[8] = {};
    EXPECT_FALSE(buffer.Read(out, 1)) << "no buffer";
    buffer.Attach(bytes, 4);
    EXPECT_FALSE(buffer.Write(out, 0)) << "nothing to write";
    // A read that does not fit is refused whole: no part of it is copied and the position stays 0.
    EXPECT_FALSE(buffer.Read(out, 5));
    EXPECT_EQ(buffer.GetPosition(), 0u);
    EXPECT_TRUE(buffer.Read(out, 3));
    // Three of four bytes are consumed, so a write of two is refused. Reads and writes move the
    // same position.
    EXPECT_FALSE(buffer.Write(out, 2));
    EXPECT_TRUE(buffer.HasRoom(1));
    EXPECT_FALSE(buffer.HasRoom(2));
    EXPECT_FALSE(buffer.Skip(2));
    // Writes out[0], which the read above set to 1, over the 4 in the last byte.
    EXPECT_TRUE(buffer.Write(out, 1));
    EXPECT_EQ(bytes[3], 1);

    const BYTE constant[2] = {7, 8};
    // Attaching again starts at position 0. The const void pointer selects the read-only form,
    // which refuses writes but still reads.
    buffer.Attach(static_cast<const void*>(constant), 2);
    EXPECT_FALSE(buffer.Write(out, 1)) << "constant bytes are never written";
    EXPECT_TRUE(buffer.Read(out, 2));
}

TEST(MemBuffer, ClassHeadersAreTheArchivesAndNamesMatchExactly) {
    const Bytes archived = storeBytes([](CArchive& ar) {
        CSignID first(1);
        CSignID second(2);
        ar.WriteObject(&first);
        ar.WriteObject(&second);
    });
    // The archive's first header, then its reference to the class (number 1) before the second object.
    const Bytes header(archived.begin(), archived.begin() + ClassHeaderSize("CSignID"));
    // The tag 0xFFFF introduces a new class, so the schema 1 and the name follow it. Any other tag
    // is written alone, as the 0x8001 below shows.
    EXPECT_EQ(
        cursorBytes(header.size(), [](CMemBuffer& b) { return WriteClassHeader(b, "CSignID", 1, 0xFFFF); }),
        header);
    // The first header takes 13 bytes (tag, schema, name length and seven letters) and its DWORD
    // id four, so the second object's tag is at 17. It is 0x8001 in little-endian order: the class
    // bit and class number 1.
    EXPECT_EQ(Bytes(archived.begin() + 17, archived.begin() + 19), bytesOf("01 80"));
    EXPECT_EQ(cursorBytes(2, [](CMemBuffer& b) { return WriteClassHeader(b, "CSignID", 1, 0x8001); }),
              bytesOf("01 80"));

    struct Case {
        const char* bytes;
        const char* expected;
        ClassHeaderRead result;
    };
    // Names are compared by length and by case. A name length of 8 with seven letters there is
    // kShort, not another class. Tags other than FF FF carry no name to compare, so they are read
    // whatever class is expected. FF 7F says that the tag follows as a DWORD, so it is short when
    // just two more bytes are there.
    const Case cases[] = {
        {"FF FF 02 00 07 00 'CSignID'", "CSignID", ClassHeaderRead::kRead},
        {"FF FF 02 00 07 00 'CSignId'", "CSignID", ClassHeaderRead::kOtherClass},
        {"FF FF 02 00 06 00 'CSignI'", "CSignID", ClassHeaderRead::kOtherClass},
        {"FF FF 02 00 08 00 'CSignID'", "CSignID", ClassHeaderRead::kShort},
        {"01 80", "CSignID", ClassHeaderRead::kRead},
        {"05 00", "CSignID", ClassHeaderRead::kRead},
        {"FF 7F 01 00 00 80", "CSignID", ClassHeaderRead::kRead},
        {"FF 7F 01 00", "CSignID", ClassHeaderRead::kShort},
        {"FF", "CSignID", ClassHeaderRead::kShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = bytesOf(c.bytes);
        CMemBuffer reader;
        reader.Attach(static_cast<const void*>(bytes.data()), DWORD(bytes.size()));
        WORD schema = 0;
        EXPECT_EQ(ReadClassHeader(reader, c.expected, &schema), c.result);
        // The schema is checked for new-class headers alone, since the other tags do not carry
        // one.
        if (c.result == ClassHeaderRead::kRead && bytes[0] == 0xFF && bytes[1] == 0xFF) {
            EXPECT_EQ(schema, 2);
        }
    }
}

} // namespace
