// Golden bytes of the archive's values, counts and text lengths at the edges of each form.
#include "corvane/mfc/exception.h"
#include "corvane/mfc/mem_file.h"
#include "test_classes.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Pins down the stored bytes of plain values, counts, texts and times, mostly by storing,
// comparing with literal hex and loading again. The tables put their cases on both sides of each
// limit where a length or count changes to a longer form. Wide text is only loaded here, from
// hand-written bytes. The last two tests check probing for a trailing field and using an archive
// in the wrong direction.
TEST(MfcArchiveForms, NumbersAreLittleEndianAndUnaligned) {
    const auto bytes = storeBytes([](CArchive& ar) {
        ar << BYTE(0x01) << WORD(0x0302) << DWORD(0x07060504) << LONG(-2) << SHORT(-3) << 1.5f << -2.0;
    });
    // The values follow each other without padding: -2 is FE FF FF FF, -3 is FD FF, 1.5f is
    // 0x3FC00000 and -2.0 is 0xC000000000000000, each with its low byte first.
    EXPECT_EQ(bytes, bytesOf("01 02 03 04 05 06 07 FE FF FF FF FD FF 00 00 C0 3F 00 00 00 00 00 00 00 C0"));

    loadBytes(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        DWORD d;
        LONG l;
        SHORT s;
        float f;
        double g;
        ar >> b >> w >> d >> l >> s >> f >> g;
        EXPECT_EQ(b, 0x01);
        EXPECT_EQ(w, 0x0302);
        EXPECT_EQ(d, 0x07060504u);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(g, -2.0);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    });
}

struct CountCase {
    DWORD count;
    // The complete stored form of the count, as nothing follows it.
    const char* prefix;
};

// FF FF in the first word announces a dword, so 0xFFFF itself can no longer be stored as a word
// and takes FF FF plus four bytes.
TEST(MfcArchiveForms, CountsTakeTheFiveByteFormFrom0xFFFF) {
    const CountCase cases[] = {
        {0, "00 00"},
        {0xFFFE, "FE FF"},
        {0xFFFF, "FF FF FF FF 00 00"},
        {0x10000, "FF FF 00 00 01 00"},
        {0xFFFFFFFF, "FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto bytes = storeBytes([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, bytesOf(c.prefix));
        loadBytes(bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

struct TextCase {
    int length;
    const char* prefix;
};

// FF announces a word and FF FF FF a dword, so 254 is the largest one-byte length. The word form
// stops at 0xFFFD because a length of 0xFFFE would be stored as FF FE FF, the mark of wide text.
TEST(MfcArchiveForms, TextLengthsTakeTheOneThreeAndSevenByteForms) {
    const TextCase cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "FE"},
        {255, "FF FF 00"},
        {0xFFFD, "FF FD FF"},
        {0xFFFE, "FF FF FF FE FF 00 00"},
        {0xFFFF, "FF FF FF FF FF 00 00"},
        {0x10000, "FF FF FF 00 00 01 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(size_t(c.length), 'x');
        // The running alphabet makes a shifted or misplaced part visible, which a text of equal
        // letters would hide.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char('a' + i % 26);
        const auto bytes = storeBytes([&](CArchive& ar) { ar << CString(text.c_str()); });
        const auto prefix = bytesOf(c.prefix);
        ASSERT_EQ(bytes.size(), prefix.size() + text.size());
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + prefix.size()), prefix);
        EXPECT_EQ(std::string(bytes.begin() + prefix.size(), bytes.end()), text);
        loadBytes(bytes, [&](CArchive& ar) {
            CString read;
            ar >> read;
            EXPECT_EQ(read.str(), text);
        });
    }
}

TEST(MfcArchiveForms, AnsiTextKeepsItsBytes) {
    // The space after \xE9 also ends the hex escape. Bytes above 7F are stored unchanged, one per
    // character, so the length is 6.
    const auto bytes = storeBytes([](CArchive& ar) { ar << CString("caf\xE9 \x80"); });
    EXPECT_EQ(bytes, bytesOf("06 'caf' E9 20 80"));
}

struct WideCase {
    const char* name;
    const char* bytes;
    std::string ansi;
};

// Wide text starts with FF FE FF and then has a second length, in 16-bit units and not in bytes:
// 04 stands for the 8 bytes that follow it.
TEST(MfcArchiveForms, WideTextIsReadAsAnsi) {
    const std::string long300(300, 'W');
    // FF 2C 01 is the word form of 300, and each 'W' is stored as 57 00.
    std::string wide300 = "FF FE FF FF 2C 01";
    for (int i = 0; i < 300; ++i)
        wide300 += " 57 00";
    // AC 20 is U+20AC, the euro sign, which becomes 80; 42 04 is U+0442, which has no place in the
    // code page and becomes '?'. The last case stores length 1 in the longest form, so a reader
    // must accept forms longer than needed.
    const WideCase cases[] = {
        {"empty", "FF FE FF 00", ""},
        {"latin and euro", "FF FE FF 04 61 00 E9 00 AC 20 7A 00", "a\xE9\x80z"},
        {"outside the code page", "FF FE FF 02 42 04 41 00", "?A"},
        {"three-byte second length", wide300.c_str(), long300},
        {"seven-byte second length", "FF FE FF FF FF FF 01 00 00 00 5A 00", "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadBytes(bytesOf(c.bytes) + bytesOf("2A"), [&](CArchive& ar) {
            CString text;
            BYTE after;
            ar >> text >> after;
            EXPECT_EQ(text.str(), c.ansi);
            EXPECT_EQ(after, 0x2A) << "the reader stops exactly after the text";
        });
    }
}

TEST(MfcArchiveForms, StoredTimesAreUnsignedAndPass2038) {
    // The cases lie around 0x7FFFFFFF, the last second a signed 32-bit time can hold. Read back as
    // signed, FF FF FF FF would be -1 instead of 4294967295.
    const CTime times[] = {CTime(0), CTime(0x7FFFFFFF), CTime(time_t(0x80000000u)),
                           CTime(time_t(0xFFFFFFFFu))};
    const auto bytes = storeBytes([&](CArchive& ar) {
        for (CTime t : times)
            ar << t;
    });
    EXPECT_EQ(bytes, bytesOf("00 00 00 00 FF FF FF 7F 00 00 00 80 FF FF FF FF"));
    loadBytes(bytes, [&](CArchive& ar) {
        for (CTime expected : times) {
            CTime t;
            ar >> t;
            EXPECT_EQ(t.GetTime(), expected.GetTime());
        }
    });
}

TEST(MfcArchiveForms, OptionalTrailingFieldsCanBeProbed) {
    loadBytes(bytesOf("01 00 00 00 07 00 00"), [](CArchive& ar) {
        EXPECT_EQ(ar.PeekDWORD(), std::optional<DWORD>(1));
        DWORD marker;
        ar >> marker;
        EXPECT_EQ(marker, 1u);
        // Three bytes are left: a DWORD is absent, and looking for it consumes nothing.
        EXPECT_EQ(ar.PeekDWORD(), std::nullopt);
        EXPECT_EQ(ar.GetRemaining(), 3u);
        WORD next;
        ar >> next;
        EXPECT_EQ(next, 7);
        // The word took two of the three bytes. PeekDWORD reports a missing dword as nullopt,
        // while a real read of one throws.
        EXPECT_THROW(ar >> marker, CArchiveException);
    });
}

TEST(MfcArchiveForms, DirectionIsEnforced) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    BYTE b;
    try {
        storing >> b;
        FAIL();
    } catch (const CArchiveException& e) {
        // The cause names what the archive can do, not what was tried: reading from a storing
        // archive gives writeOnly, and writing to a loading one gives readOnly.
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    CMemFile source(bytesOf("01"));
    CArchive loading(&source, CArchive::load);
    try {
        loading << b;
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

} // namespace
