// The "CSign" key record: its bytes, and every length checked before it is used.
#include "corvane/crypto/cryptoapi.h"
#include "key_record.h"

#include <gtest/gtest.h>

using namespace corvane::services;

namespace {

// The blobs have lengths 3, 2 and 1 and no byte in common, so a part that is swapped, missing or
// mis-sized shows up in the comparisons.
const KeySetBlobs kKeys{{1, 2, 3}, {4, 5}, {6}};

// Each part is a little-endian DWORD length followed by its bytes. ALL_SECURITY_DATA writes all
// three, KEY_EXCHANGE_DATA the first two and ENCRYPT_KEY_DATA the last one alone, behind the same
// 11-byte header.
TEST(SecurityKeyRecord, LayoutForEachFlagSet) {
    const std::vector<BYTE> header = {0xFF, 0xFF, 1, 0, 5, 0, 'C', 'S', 'i', 'g', 'n'};
    auto all = header;
    all.insert(all.end(), {3, 0, 0, 0, 1, 2, 3, 2, 0, 0, 0, 4, 5, 1, 0, 0, 0, 6});
    EXPECT_EQ(writeKeyRecord(kKeys, ALL_SECURITY_DATA), all);
    auto exchange = header;
    exchange.insert(exchange.end(), {3, 0, 0, 0, 1, 2, 3, 2, 0, 0, 0, 4, 5});
    EXPECT_EQ(writeKeyRecord(kKeys, KEY_EXCHANGE_DATA), exchange);
    auto session = header;
    session.insert(session.end(), {1, 0, 0, 0, 6});
    EXPECT_EQ(writeKeyRecord(kKeys, ENCRYPT_KEY_DATA), session);
}

TEST(SecurityKeyRecord, ReadingChecksHeaderAndEveryLength) {
    const auto all = writeKeyRecord(kKeys, ALL_SECURITY_DATA);
    // Changes one byte of a copy. Offset 4 is the low byte of the name length, 6 to 10 are the
    // name, and 11 to 14 are the first part's length, so 0x80 at 14 turns length 3 into
    // 0x80000003.
    const auto edited = [&](size_t at, BYTE value) {
        auto copy = all;
        copy[at] = value;
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> record;
        DWORD flags;
        HRESULT expected;
    };
    // The whole record is 11 + 7 + 6 + 5 = 29 bytes: dropping 5 removes the session part with its
    // length, dropping 1 leaves a length of 1 with no byte behind it.
    const Case cases[] = {
        {"whole", all, ALL_SECURITY_DATA, S_OK},
        {"trailing bytes ignored",
         [&] {
             auto c = all;
             c.push_back(9);
             return c;
         }(),
         ALL_SECURITY_DATA, S_OK},
        {"other class name", edited(10, 'N'), ALL_SECURITY_DATA, NTE_BAD_DATA},
        {"lower-case class name", edited(6, 'c'), ALL_SECURITY_DATA, NTE_BAD_DATA},
        {"name length 4", edited(4, 4), ALL_SECURITY_DATA, NTE_BAD_DATA},
        {"header cut short", {0xFF, 0xFF, 1}, ALL_SECURITY_DATA, NTE_BAD_DATA},
        {"one byte", {0xFF}, ALL_SECURITY_DATA, NTE_NO_MEMORY},
        {"public length past the end", edited(11, 200), ALL_SECURITY_DATA, NTE_NO_MEMORY},
        {"public length with high bytes", edited(14, 0x80), ALL_SECURITY_DATA, NTE_NO_MEMORY},
        {"public length 0", edited(11, 0), ALL_SECURITY_DATA, NTE_NO_MEMORY},
        {"session part missing", std::vector<BYTE>(all.begin(), all.end() - 5), ALL_SECURITY_DATA,
         NTE_NO_MEMORY},
        {"session blob cut", std::vector<BYTE>(all.begin(), all.end() - 1), ALL_SECURITY_DATA, NTE_NO_MEMORY},
    };
    for (const auto& c : cases) {
        // 7 occurs in no blob of kKeys, so a blob still holding it was not written.
        KeySetBlobs read{{7}, {7}, {7}};
        EXPECT_EQ(readKeyRecord(c.record, c.flags, read), c.expected) << c.what;
        if (c.expected == S_OK) {
            EXPECT_EQ(read.publicKey, kKeys.publicKey);
            EXPECT_EQ(read.sessionKey, kKeys.sessionKey);
        } else {
            EXPECT_EQ(read.publicKey, std::vector<BYTE>{7}) << c.what << ": nothing replaced on failure";
        }
    }
}

TEST(SecurityKeyRecord, ARecordWithAnotherClassTagIsReadFromItsSecondWord) {
    // The first word is 0x8001 instead of 0xFFFF, so no version or name follows; the length 1
    // starts at offset 2 and the blob is the 6.
    const std::vector<BYTE> record = {0x01, 0x80, 1, 0, 0, 0, 6};
    KeySetBlobs read;
    EXPECT_EQ(readKeyRecord(record, ENCRYPT_KEY_DATA, read), S_OK);
    EXPECT_EQ(read.sessionKey, std::vector<BYTE>{6});
}

// The session flag alone does not skip to the third part: reading takes whatever part follows the
// header, here the public blob {1, 2, 3}.
TEST(SecurityKeyRecord, SessionFlagReadsTheFirstPartOfAWholeRecord) {
    KeySetBlobs read;
    EXPECT_EQ(readKeyRecord(writeKeyRecord(kKeys, ALL_SECURITY_DATA), ENCRYPT_KEY_DATA, read), S_OK);
    EXPECT_EQ(read.sessionKey, kKeys.publicKey);
}

} // namespace
