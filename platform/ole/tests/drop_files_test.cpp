// The file names of a CF_HDROP block: counted, measured and copied, narrow and wide; a block whose list
// runs off its end names nothing.
#include "corvane/ole/drop_files.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds CF_HDROP blocks by hand, a DROPFILES header followed by raw name bytes, and reads them
// back through DragQueryFileA. blockOf copies the offset and the wide mark as given, without
// fitting them to the names, so a test can make a broken block; its caller frees the result.
// wideNames prepares the bytes for wide lists. One test runs a table of whole and broken lists,
// the other a buffer that is too short.
HGLOBAL blockOf(DWORD offset, BOOL wide, const std::string& names) {
    DROPFILES header{offset, {0, 0}, FALSE, wide};
    std::vector<BYTE> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), names.begin(), names.end());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string wideNames(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        // Low byte first: U+00E9 becomes E9 00.
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

TEST(DropFiles, NamesAreCountedAndReadOnlyFromAWholeList) {
    using namespace std::string_literals;
    // The header takes 20 bytes, so offset 20 puts the names right behind it. A wide character in
    // the code page comes back as one byte; any other as the byte 81 and its UTF-8 bytes, so
    // U+041F gives 81 D0 9F.
    const struct {
        const char* what;
        DWORD offset;
        BOOL wide;
        std::string names;
        std::vector<std::string> expected; // empty with `count` 0: no list
    } cases[] = {
        {"one name", 20, FALSE, "/home/dana/plain.dmk\0\0"s, {"/home/dana/plain.dmk"}},
        {"two names", 20, FALSE, "a.dmk\0b.dmk\0\0"s, {"a.dmk", "b.dmk"}},
        {"wide names in the code page",
         20,
         TRUE,
         wideNames(u"/tmp/d\u00e9j\u00e0.dmk\0\0"s),
         {"/tmp/d\xe9j\xe0.dmk"}},
        {"wide names outside the code page",
         20,
         TRUE,
         wideNames(u"/\u041f\u0451\u0442\u0440/\u6587.dmk\0\U0001F600.dmk\0\0"s),
         {"/\x81\xD0\x9F\x81\xD1\x91\x81\xD1\x82\x81\xD1\x80/\x81\xE6\x96\x87.dmk",
          "\x81\xF0\x9F\x98\x80.dmk"}},
        {"an empty list", 20, FALSE, "\0"s, {}},
        {"a name without its end", 20, FALSE, "/home/dana/plain.dmk"s, {}},
        {"a list without its end", 20, FALSE, "a.dmk\0"s, {}},
        {"names past the block", 4000, FALSE, "a\0\0"s, {}},
        {"half a wide character", 20, TRUE, "a\0b"s, {}},
    };
    for (const auto& c : cases) {
        HGLOBAL block = blockOf(c.offset, c.wide, c.names);
        // This index asks for the number of names, which is 0 for a broken list.
        ASSERT_EQ(DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0), c.expected.size()) << c.what;
        for (UINT i = 0; i < c.expected.size(); ++i) {
            // A null buffer asks for the length, without the terminator.
            EXPECT_EQ(DragQueryFileA(block, i, nullptr, 0), c.expected[i].size()) << c.what;
            char name[MAX_PATH];
            ASSERT_EQ(DragQueryFileA(block, i, name, MAX_PATH), c.expected[i].size()) << c.what;
            EXPECT_EQ(std::string(name), c.expected[i]) << c.what;
        }
        EXPECT_EQ(DragQueryFileA(block, UINT(c.expected.size()), nullptr, 0), 0u) << c.what;
        GlobalFree(block);
    }
}

TEST(DropFiles, ANameIsCutToTheBufferAndTheCutIsToldByItsLength) {
    // The length is given because the text would otherwise end at its first zero: 20 characters
    // and two zeros make 22.
    HGLOBAL block = blockOf(20, FALSE, std::string("/home/dana/plain.dmk\0\0", 22));
    char name[8];
    // Eight bytes hold 7 characters and the terminator. A result below the full 20 shows the cut.
    EXPECT_EQ(DragQueryFileA(block, 0, name, sizeof name), 7u);
    EXPECT_EQ(std::string(name), "/home/d");
    EXPECT_EQ(DragQueryFileA(block, 0, nullptr, 0), 20u);
    GlobalFree(block);
}

} // namespace
