// The list byte format read and written without certificate objects: exact bytes, round trips, the
// older archive form, and the refusal of malformed data.
#include "list_format.h"

#include <gtest/gtest.h>

using namespace corvane::services;

namespace {

// Puts the low byte first and adds no terminating zero, as the list stores its text: "Z" becomes
// 5A 00.
std::vector<BYTE> utf16(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t unit : text) {
        bytes.push_back(BYTE(unit));
        bytes.push_back(BYTE(unit >> 8));
    }
    return bytes;
}

std::vector<BYTE> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<BYTE> concat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<BYTE> dword(ULONG value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// Two certificates: the first with a text and a number and the older layout's flag, the second with a
// buffer.
std::vector<StoredCertificate> sampleList() {
    // Has to describe the same two certificates as kSampleBytes, field for field, so a change to
    // one needs the same change to the other.
    return {{{{u"ab", FT_WCHAR, utf16(u"Z")}, {u"c", FT_DWORD, dword(0x01020304)}}, true},
            {{{u"k", FT_LPBYTE, {0xAA}}}, false}};
}

// Record and entry lengths count themselves. A record is 16 bytes for its four numbers plus name
// and value: 16 + 4 + 2 = 22 for "ab" and 16 + 2 + 1 = 19 for "k". The FromOld marker lies behind
// its entry and is not part of the 52. Later tests patch this data by offset, so a change of size
// here moves their offsets.
const std::vector<BYTE> kSampleBytes = concat({
    bytesOf("TABAK"),
    dword(2),
    // Entry 1: length 8 + 22 + 22, two fields.
    dword(52),
    dword(2),
    dword(22),
    dword(4),
    utf16(u"ab"),
    dword(FT_WCHAR),
    dword(2),
    utf16(u"Z"),
    dword(22),
    dword(2),
    utf16(u"c"),
    dword(FT_DWORD),
    dword(4),
    {0x04, 0x03, 0x02, 0x01},
    bytesOf("FromOld"),
    // Entry 2: length 8 + 19, one field.
    dword(27),
    dword(1),
    dword(19),
    dword(2),
    utf16(u"k"),
    dword(FT_LPBYTE),
    dword(1),
    {0xAA},
});

// The order of certificates and fields counts, and so do the types. Sizes are compared first,
// which keeps the indices into `b` within range.
bool sameCertificates(const std::vector<StoredCertificate>& a, const std::vector<StoredCertificate>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].fromOld != b[i].fromOld || a[i].fields.size() != b[i].fields.size())
            return false;
        for (size_t f = 0; f < a[i].fields.size(); ++f) {
            const StoredField &x = a[i].fields[f], &y = b[i].fields[f];
            if (x.name != y.name || x.type != y.type || x.value != y.value)
                return false;
        }
    }
    return true;
}

TEST(CertificateListFormat, WritesTheExactBytesAndReadsThemBack) {
    std::vector<BYTE> written;
    ASSERT_EQ(writeList(sampleList(), written), S_OK);
    EXPECT_EQ(written, kSampleBytes);

    const ListReading reading = readList(kSampleBytes, OlderForm::List);
    ASSERT_EQ(reading.result, S_OK);
    EXPECT_TRUE(sameCertificates(reading.certificates, sampleList()));
}

TEST(CertificateListFormat, ProcessHandlesAreNeitherWrittenNorRead) {
    // The name has 12 units, so 24 bytes; the record is 16 + 24 + 4 = 44 and the entry 52. The
    // lengths agree, so the read succeeds and only the number is replaced by 0.
    const std::vector<BYTE> stored =
        concat({bytesOf("TABAK"), dword(1), dword(8 + 16 + 24 + 4), dword(1), dword(16 + 24 + 4), dword(24),
                utf16(u"X509 pointer"), dword(FT_DWORD), dword(4), dword(0x12345678)});
    const ListReading reading = readList(stored, OlderForm::List);
    ASSERT_EQ(reading.result, S_OK);
    EXPECT_EQ(reading.certificates.at(0).fields.at(0).value, dword(0));

    std::vector<BYTE> written;
    StoredCertificate handle{{{u"X509 pointer", FT_DWORD, dword(0x12345678)}}, false};
    // Clearing is a separate step before writeList here. The bytes expected below are the stored
    // ones with the last four, the value, set to 0.
    clearProcessHandles(handle.fields[0]);
    ASSERT_EQ(writeList({&handle, 1}, written), S_OK);
    EXPECT_EQ(written, concat({std::vector<BYTE>(stored.begin(), stored.end() - 4), dword(0)}));
}

// Tries each length from 0 up to one short of the whole 95 bytes. A cut at 68 leaves the first
// certificate and its marker whole, yet the count still promises two. Any failure code will do,
// since the shortest cuts do not even hold all of "TABAK".
TEST(CertificateListFormat, EveryCutOfTheDataIsRefused) {
    for (size_t length = 0; length < kSampleBytes.size(); ++length) {
        const std::vector<BYTE> cut(kSampleBytes.begin(), kSampleBytes.begin() + length);
        EXPECT_TRUE(FAILED(readList(cut, OlderForm::List).result)) << length;
    }
}

// Replaces the 4 bytes at `offset` of the sample.
std::vector<BYTE> patched(size_t offset, ULONG value) {
    // Overwrites without changing the size, so the other offsets stay as they are. The offset has
    // to leave room for 4 bytes.
    std::vector<BYTE> bytes = kSampleBytes;
    const auto number = dword(value);
    std::copy(number.begin(), number.end(), bytes.begin() + offset);
    return bytes;
}

TEST(CertificateListFormat, MalformedCountsAndLengthsAreRefused) {
    // Offsets in the sample: N at 5, L at 9, F at 13, first record at 17 (R, name length, name, type,
    // value length at 33, value), second record at 39 (its type at 49, value length at 53).
    const struct {
        const char* what;
        // The patched rows spoil one number each: 53 is one more than the first entry's 52, and 23
        // one more than its first record's 22. The row with the 3-byte number is built whole
        // instead. Its lengths agree, 16 + 2 + 3 = 21, so only the size of the value is wrong.
        std::vector<BYTE> bytes;
        HRESULT result;
        // Certificates read before the break are kept. In the last row the patch at 90 hits the
        // value length in the second entry, so the first certificate is still returned.
        size_t certificatesRead;
    } cases[] = {
        {"no certificates", patched(5, 0), E_UNEXPECTED, 0},
        {"entry past the end", patched(9, 0x7FFFFFF0), E_UNEXPECTED, 0},
        {"entry shorter than its header", patched(9, 7), E_UNEXPECTED, 0},
        {"entry longer than its records", patched(9, 53), E_UNEXPECTED, 0},
        {"no fields", patched(13, 0), E_UNEXPECTED, 0},
        {"more fields than the entry holds", patched(13, 3), E_UNEXPECTED, 0},
        {"record length 0", patched(17, 0), E_UNEXPECTED, 0},
        {"record length beside its parts", patched(17, 23), E_UNEXPECTED, 0},
        {"name length 0", patched(21, 0), E_UNEXPECTED, 0},
        {"odd name length", patched(21, 3), E_UNEXPECTED, 0},
        {"value past the record", patched(33, 0x7FFFFFF0), E_UNEXPECTED, 0},
        {"number of 3 bytes",
         concat({bytesOf("TABAK"),
                 dword(1),
                 dword(8 + 21),
                 dword(1),
                 dword(21),
                 dword(2),
                 utf16(u"c"),
                 dword(FT_DWORD),
                 dword(3),
                 {1, 2, 3}}),
         E_UNEXPECTED, 0},
        {"type without a stored form", patched(49, FT_AMBRFONT), E_OUTOFMEMORY, 0},
        {"second certificate broken", patched(kSampleBytes.size() - 5, 0), E_UNEXPECTED, 1},
    };
    for (const auto& c : cases) {
        const ListReading reading = readList(c.bytes, OlderForm::List);
        EXPECT_EQ(reading.result, c.result) << c.what;
        EXPECT_EQ(reading.certificates.size(), c.certificatesRead) << c.what;
    }
}

TEST(CertificateListFormat, StoredValuesAreCheckedByType) {
    EXPECT_EQ(checkStoredValue(FT_WCHAR, utf16(u"ok")), S_OK);
    EXPECT_EQ(checkStoredValue(FT_WCHAR, std::vector<BYTE>{0x41}), E_UNEXPECTED);
    // The length is passed along because the literal alone would end at its zero. Text with a zero
    // inside is refused.
    EXPECT_EQ(checkStoredValue(FT_WCHAR, utf16(std::u16string(u"a\0b", 3))), E_UNEXPECTED);
    EXPECT_EQ(checkStoredValue(FT_LPBYTE, std::vector<BYTE>{}), S_OK);
    // Builds eight numbers, 32 bytes, and then the payload. The seventh is the kind and the eighth
    // the payload's size in bytes, as the 2 for the single unit "t" shows.
    const auto control = [](ULONG kind, std::vector<BYTE> payload, ULONG count) {
        return concat(
            {dword(1), dword(2), dword(3), dword(4), dword(5), dword(6), dword(kind), dword(count), payload});
    };
    EXPECT_EQ(checkStoredValue(FT_CEDIT, control(FT_CEDIT, utf16(u"t"), 2)), S_OK);
    EXPECT_EQ(checkStoredValue(FT_CEDIT, control(FT_CEDITBITMAP, {0, 1, 2}, 3)), S_OK);
    EXPECT_EQ(checkStoredValue(FT_CEDIT, control(FT_CEDIT, utf16(u"t"), 3)), E_UNEXPECTED);
    // The count agrees with the one byte, yet this kind refuses it, while FT_CEDITBITMAP above
    // takes an odd 3.
    EXPECT_EQ(checkStoredValue(FT_CEDIT, control(FT_CEDITNOTES, {0x41}, 1)), E_UNEXPECTED);
    // Four bytes are too few for the 32 that come before a payload.
    EXPECT_EQ(checkStoredValue(FT_CEDIT, dword(0)), E_UNEXPECTED);
}

// The older archive form: an archived string is a byte length (or 0xFF and a WORD length) and ANSI.
std::vector<BYTE> archivedString(std::string_view text) {
    std::vector<BYTE> bytes;
    // A length of 255 already takes the long form, because the byte 0xFF is its mark. A length of
    // 300 gives FF 2C 01.
    if (text.size() < 0xFF) {
        bytes.push_back(BYTE(text.size()));
    } else {
        bytes = {0xFF, BYTE(text.size()), BYTE(text.size() >> 8)};
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Lays out the members without their class, so that either a class name or a tag referring to an
// earlier one can go in front. The id is what tells two objects apart.
std::vector<BYTE> archivedMembers(std::string_view id) {
    std::vector<BYTE> bytes;
    for (std::string_view text : std::initializer_list<std::string_view>{
             "Old signer", "old@example.org", "", "Ren\xE9", "Org", "", "", id, "MASTER"})
        bytes = concat({bytes, archivedString(text)});
    bytes = concat({bytes, dword(1000), dword(2000)});
    // Long enough to need the WORD length; in UTF-16 it becomes the 600 bytes checked later.
    const std::string longAddress(300, 'x');
    for (std::string_view text :
         std::initializer_list<std::string_view>{"", longAddress, "", "Ambrel editor certificate"})
        bytes = concat({bytes, archivedString(text)});
    return concat({bytes, dword(3), {1, 2, 3}, dword(2), {9, 8}});
}

std::vector<BYTE> archivedClass(std::string_view name) {
    return concat({{0xFF, 0xFF, 1, 0, BYTE(name.size()), 0}, bytesOf(name)});
}

TEST(CertificateListFormat, OlderArchiveFormReadsAsTheNineteenStandardFields) {
    // Two objects: the first names its class, the second refers to it with a big-object tag.
    const std::vector<BYTE> archive = concat({{2, 0},
                                              archivedClass("CCertificate"),
                                              archivedMembers("OLD-1"),
                                              {0xFF, 0x7F},
                                              dword(0x80000001),
                                              archivedMembers("OLD-2")});
    // In the second object's tag the top bit of 0x80000001 marks a reference to a class, and the 1
    // is its index, the class being the first thing the archive stored.
    const ListReading reading = readList(archive, OlderForm::List);
    ASSERT_EQ(reading.result, S_OK);
    ASSERT_EQ(reading.certificates.size(), 2u);
    const StoredCertificate& first = reading.certificates[0];
    // No marker stands in the data; the flag follows from the older form itself.
    EXPECT_TRUE(first.fromOld);
    const std::u16string expectedNames[] = {u"Display name",      u"E-Mail",         u"Fax",
                                            u"Owner name",        u"Organization",   u"Phone",
                                            u"WWW home page",     u"Certificate ID", u"CertParent ID",
                                            u"Valid From Date:",  u"Valid To Date:", u"X500",
                                            u"Address",           u"Title",          u"Certificate role",
                                            u"Public key length", u"Public Key",     u"CertHash length",
                                            u"Certificate Hash"};
    // ASSERT, because the loop and the checks after it use indices up to 18.
    ASSERT_EQ(first.fields.size(), 19u);
    for (size_t i = 0; i < 19; ++i)
        EXPECT_EQ(first.fields[i].name, expectedNames[i]);
    // The single ANSI byte E9 has become the UTF-16 unit 00E9.
    EXPECT_EQ(first.fields[3].value, utf16(u"Ren\u00E9"));
    EXPECT_EQ(first.fields[9].value, dword(1000));
    EXPECT_EQ(first.fields[12].value.size(), 600u);
    EXPECT_EQ(first.fields[16].value, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(first.fields[18].type, FT_LPBYTE);
    EXPECT_EQ(reading.certificates[1].fields[7].value, utf16(u"OLD-2"));

    // A registry value holds one object without a count.
    const ListReading single =
        readList(concat({archivedClass("CCertificate"), archivedMembers("ONE")}), OlderForm::SingleObject);
    ASSERT_EQ(single.result, S_OK);
    EXPECT_EQ(single.certificates.size(), 1u);

    // Written in the current form, each certificate carries the marker.
    std::vector<BYTE> written;
    ASSERT_EQ(writeList(reading.certificates, written), S_OK);
    // Reading back shows that names, types, values and the flag survive the change of form.
    const ListReading again = readList(written, OlderForm::List);
    ASSERT_EQ(again.result, S_OK);
    EXPECT_TRUE(sameCertificates(again.certificates, reading.certificates));
}

TEST(CertificateListFormat, RefusedOlderDataGivesFail) {
    // Complete in itself, so each failure in the loop comes from the cut alone.
    const std::vector<BYTE> good = concat({{1, 0}, archivedClass("CCertificate"), archivedMembers("OLD-1")});
    EXPECT_EQ(
        readList(concat({{1, 0}, archivedClass("CSomething"), archivedMembers("OLD-1")}), OlderForm::List)
            .result,
        E_FAIL);
    // A count of 0 is refused here as well, but with E_FAIL, where the current form gives
    // E_UNEXPECTED.
    EXPECT_EQ(readList(std::vector<BYTE>{0, 0}, OlderForm::List).result, E_FAIL);
    for (size_t length = 0; length < good.size(); ++length) {
        const ListReading cut =
            readList(std::vector<BYTE>(good.begin(), good.begin() + length), OlderForm::List);
        EXPECT_EQ(cut.result, E_FAIL) << length;
        EXPECT_TRUE(cut.certificates.empty());
    }
}

} // namespace
