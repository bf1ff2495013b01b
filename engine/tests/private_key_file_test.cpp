// The private-key record and file: the packed id lengths, both key forms, damaged records and how the
// file is written.
#include "corvane/engine/private_key_file.h"
#include "corvane/services/common/packed_text.h"
#include "corvane/services/results.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace corvane::engine::testing {
namespace {

namespace fs = std::filesystem;

// Least significant byte first, as the record stores its lengths: Dword(3) gives 03 00 00 00.
Bytes Dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// Pack allocates the record's memory and leaves it to the caller, so it is copied into a vector
// and freed here.
Bytes Packed(CPrivateKeyBlob& blob) {
    RAW_SIGNDATA record{};
    EXPECT_EQ(blob.Pack(&record), S_OK);
    Bytes bytes(record.lpData, record.lpData + record.dwSize);
    CoTaskMemFree(record.lpData);
    return bytes;
}

// Takes the bytes by value because the record needs a writable pointer. The copy dies on return,
// so the blob must have its own copy of key and id by then; the tests read both afterwards.
HRESULT Unpack(CPrivateKeyBlob& blob, Bytes bytes) {
    RAW_SIGNDATA record{ULONG(bytes.size()), bytes.data(), 0};
    return blob.Unpack(&record);
}

Bytes KeyOf(const CPrivateKeyBlob& blob, std::string* id = nullptr) {
    void* key = nullptr;
    const char* keyId = nullptr;
    const DWORD length = blob.GetKey(&key, &keyId);
    if (id)
        *id = keyId ? keyId : "<none>";
    return Bytes(static_cast<BYTE*>(key), static_cast<BYTE*>(key) + length);
}

// TMPDIR must be set, since the variable is used without a test for null.
// AFailedSaveKeepsTheOldFile counts the entries of this directory, so it also has to be empty when
// that test starts.
std::string TempPath(const std::string& name) {
    return (fs::path(std::getenv("TMPDIR")) / name).string();
}

// A file that cannot be opened gives no bytes, the same as an empty one.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so the file is flushed and closed before
// the function returns.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Masks off the file type and keeps the permission bits with setuid, setgid and sticky, so a stray
// special bit would fail the comparison too.
mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Eight bytes with zeros among them: code that treated the key as a string would stop after two.
const Bytes kKey = {0x07, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00};

// Checks both sides of each limit. Up to 254 the length is one byte; 255 takes 0xFF and a word;
// from 65534 on it is 0xFF, the word 0xFFFF and a DWORD. 65534 cannot use the word form because
// 0xFFFE there marks a wide string.
TEST(PrivateKeyRecord, IdLengthsPackInOneThreeOrSevenBytes) {
    struct Case {
        size_t idLength;
        Bytes lengthBytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idLength);
        const std::string id(c.idLength, 'i');
        CPrivateKeyBlob blob;
        ASSERT_EQ(blob.SetKey(kKey.data(), DWORD(kKey.size()), id.c_str(), FALSE), S_OK);
        const Bytes packed = Packed(blob);
        EXPECT_EQ(packed, Concat({c.lengthBytes, Ascii(id.c_str()), Dword(DWORD(kKey.size())), kKey}));
        // The size computed beforehand has to match what Pack writes, or the buffer would not fit:
        // for 65534 characters 7 + 65534 = 65541.
        EXPECT_EQ(PackedStringSize(id.c_str()), c.lengthBytes.size() + c.idLength);

        CPrivateKeyBlob back;
        ASSERT_EQ(Unpack(back, packed), S_OK);
        std::string readId;
        EXPECT_EQ(KeyOf(back, &readId), kKey);
        EXPECT_EQ(readId, id);
    }
}

// After the id comes the plain length. In the first form the key follows directly; in the second a
// stored length and the stored bytes do. Both may have bytes behind them.
TEST(PrivateKeyRecord, BothKeyFormsRead) {
    struct Case {
        const char* what;
        Bytes record;
        Bytes key;
    };
    const Bytes stored = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5};
    // The forms carry no flag; the bytes left after the plain length decide. Three more than the
    // plain length still read as the first form, as 6 against 3 does here. Nine against 3 leaves
    // room for a second DWORD, and its value 5 is the length of the key.
    const Case cases[] = {
        {"first form", Concat({{0x01, 'K'}, Dword(3), {1, 2, 3}}), {1, 2, 3}},
        {"first form, three bytes after the key",
         Concat({{0x01, 'K'}, Dword(3), {1, 2, 3, 9, 9, 9}}),
         {1, 2, 3}},
        {"second form", Concat({{0x01, 'K'}, Dword(3), Dword(5), stored}), stored},
        {"second form, bytes after the key", Concat({{0x01, 'K'}, Dword(3), Dword(5), stored, {7, 7}}),
         stored},
        // A wide id counts two bytes a character.
        {"wide id", Concat({{0xFF, 0xFE, 0xFF, 0x01, 'K', 0x00}, Dword(3), {1, 2, 3}}), {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrivateKeyBlob blob;
        ASSERT_EQ(Unpack(blob, c.record), S_OK);
        std::string id;
        EXPECT_EQ(KeyOf(blob, &id), c.key);
        EXPECT_EQ(id, "K");
    }
    // The second form packs back as it came.
    CPrivateKeyBlob storedBlob;
    // SetKey with TRUE is given one length only, so both DWORDs become 5, where the records read
    // above had 3 and 5.
    ASSERT_EQ(storedBlob.SetKey(stored.data(), DWORD(stored.size()), "K", TRUE), S_OK);
    EXPECT_EQ(Packed(storedBlob), Concat({{0x01, 'K'}, Dword(5), Dword(5), stored}));
}

// Shared by the record test and the file test, so that both refuse the same damage.
struct DamagedRecord {
    const char* what;
    Bytes record;
};

// Counts that promise more than is there, lengths of zero and wide ids that cannot be right.
// 0x7FFFFFFF wide characters make 0xFFFFFFFE bytes, which still fits in 32 bits but runs far past
// the record. "storedLen 0" has 5 bytes after a plain length of 1, just enough to count as the
// second form.
std::vector<DamagedRecord> DamagedRecords() {
    return {
        {"empty", {}},
        {"id longer than the record", {0x05, 'a', 'b'}},
        {"no length after the id", {0x01, 'K', 0x03, 0x00}},
        {"plainLen 0", Concat({{0x01, 'K'}, Dword(0), {1, 2, 3}})},
        {"short key", Concat({{0x01, 'K'}, Dword(10), {1, 2, 3, 4, 5}})},
        {"storedLen 0", Concat({{0x01, 'K'}, Dword(1), Dword(0), {1}})},
        {"short stored key", Concat({{0x01, 'K'}, Dword(1), Dword(9), {1, 2}})},
        // Read as stored, it would pack back to bytes that read as a plain key of another length.
        {"stored key shorter than the plain one",
         Concat({{0x01, 'K'}, Dword(10), Dword(3), {1, 2, 3}, Bytes(7, 0)})},
        {"short 32-bit id length", {0xFF, 0xFF, 0xFF, 0x01, 0x00}},
        // 0x80000000 wide characters are 2^32 bytes: a count that must not wrap to 0.
        {"wide id of 0x80000000 characters",
         Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, Dword(0x80000000), Dword(3), {1, 2, 3}})},
        {"wide id of 0x7FFFFFFF characters",
         Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, Dword(0x7FFFFFFF), Dword(3), {1, 2, 3}})},
        {"wide id, second marker", Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}, Dword(3), {1, 2, 3}})},
    };
}

// Unpack has to check the whole record before it changes the blob. Its answer to damage is
// E_OUTOFMEMORY, which here says nothing about memory.
TEST(PrivateKeyRecord, DamagedRecordsFailAndKeepTheOldContents) {
    for (const DamagedRecord& c : DamagedRecords()) {
        SCOPED_TRACE(c.what);
        CPrivateKeyBlob blob;
        ASSERT_EQ(blob.SetKey(kKey.data(), DWORD(kKey.size()), "old", FALSE), S_OK);
        EXPECT_EQ(Unpack(blob, c.record), E_OUTOFMEMORY);
        std::string id;
        EXPECT_EQ(KeyOf(blob, &id), kKey);
        EXPECT_EQ(id, "old");
    }
}

TEST(PrivateKeyRecord, EmptyRecordsAndMissingArguments) {
    CPrivateKeyBlob blob;
    RAW_SIGNDATA record{};
    EXPECT_EQ(blob.Pack(&record), E_OUTOFMEMORY);
    EXPECT_EQ(blob.SetKey(nullptr, 4, "id", FALSE), AMBR_E_MISSING_ARGUMENT);
    EXPECT_EQ(blob.SetKey(kKey.data(), 0, "id", FALSE), AMBR_E_MISSING_ARGUMENT);
    ASSERT_EQ(blob.SetKey(kKey.data(), DWORD(kKey.size()), nullptr, FALSE), S_OK);
    // The blob has a key by now, so the missing record is the only reason left for Pack to fail.
    EXPECT_EQ(blob.Pack(nullptr), AMBR_E_MISSING_ARGUMENT);
    // A null id is an empty one: only its length byte.
    EXPECT_EQ(Packed(blob), Concat({{0x00}, Dword(DWORD(kKey.size())), kKey}));
    blob.Clear();
    EXPECT_EQ(KeyOf(blob), Bytes{});
    EXPECT_EQ(blob.Pack(&record), E_OUTOFMEMORY);

    // Zero bytes and more than fit are both refused without moving the position: after the two
    // failures all 4 bytes can still be written, and then not one more fits.
    BYTE room[4] = {};
    CMemBuffer buffer;
    buffer.Attach(room, sizeof room);
    EXPECT_FALSE(buffer.Write(room, 0));
    EXPECT_FALSE(buffer.Write(room, 5));
    EXPECT_TRUE(buffer.Write(room, 4));
    EXPECT_FALSE(buffer.HasRoom(1));
}

class PrivateKeyFileTest : public ComTest {
protected:
    // Overriding SetUp replaces the base version, so it is called by hand, and before the module
    // is registered.
    void SetUp() override {
        ComTest::SetUp();
        RegisterServiceModule("AmbrIS.dll");
    }
};

TEST_F(PrivateKeyFileTest, SavedAndLoaded) {
    const std::string path = TempPath("issuer.prk");
    ASSERT_TRUE(SavePrivateKeyFile(CString(path.c_str()), "Corvane creator1767225600", kKey.data(),
                                   DWORD(kKey.size())));
    // The file is the packed record and nothing else: length byte 25, the id, the key length 8 and
    // the key, 38 bytes in all.
    EXPECT_EQ(FileBytes(path), Concat({{25}, Ascii("Corvane creator1767225600"), Dword(8), kKey}));
    EXPECT_EQ(Mode(path), 0600u);

    CString id;
    void* key = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(LoadPrivateKeyFile(CString(path.c_str()), &id, &key, &length));
    EXPECT_EQ(id, "Corvane creator1767225600");
    EXPECT_EQ(Bytes(static_cast<BYTE*>(key), static_cast<BYTE*>(key) + length), kKey);
    // The loaded key is the caller's to free, unlike the pointer that GetKey lends.
    CoTaskMemFree(key);

    // Nothing is written for an empty path or a missing key; nothing is read from a missing file.
    EXPECT_FALSE(SavePrivateKeyFile("", "id", kKey.data(), DWORD(kKey.size())));
    EXPECT_FALSE(SavePrivateKeyFile(CString(TempPath("nokey.prk").c_str()), "id", nullptr, 0));
    EXPECT_FALSE(fs::exists(TempPath("nokey.prk")));
    EXPECT_FALSE(LoadPrivateKeyFile("", &id, &key, &length));
    EXPECT_FALSE(LoadPrivateKeyFile(CString(TempPath("missing.prk").c_str()), &id, &key, &length));
}

// The same damage read from disk. A failed load must leave the key pointer null, so there is
// nothing to free, and the caller's id as it was.
TEST_F(PrivateKeyFileTest, DamagedFilesDoNotLoad) {
    for (const DamagedRecord& c : DamagedRecords()) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("damaged.prk");
        WriteBytes(path, c.record);
        CString id = "kept";
        void* key = nullptr;
        DWORD length = 7;
        EXPECT_FALSE(LoadPrivateKeyFile(CString(path.c_str()), &id, &key, &length));
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(id, "kept");
    }
}

TEST_F(PrivateKeyFileTest, AKeyFileIsItsOwnersAloneOverAnOlderOne) {
    const std::string path = TempPath("shared.prk");
    WriteBytes(path, {1, 2, 3});
    // The older file is readable by everyone. Writing into it in place would keep that mode, so
    // the 0600 checked below has to come from the save.
    fs::permissions(path, fs::perms(0644));
    // With a mask of 0 the system strips no permission bits, so the mode must be asked for by the
    // code itself. The old mask is put back before the checks.
    const mode_t oldMask = umask(0);
    ASSERT_TRUE(SavePrivateKeyFile(CString(path.c_str()), "id", kKey.data(), DWORD(kKey.size())));
    umask(oldMask);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(FileBytes(path), Concat({{0x02, 'i', 'd'}, Dword(8), kKey}));
}

TEST_F(PrivateKeyFileTest, AFailedSaveKeepsTheOldFile) {
    const std::string path = TempPath("kept.prk");
    // This record takes 1 + 3 + 4 + 8 = 16 bytes, and the one saved below 1 + 3 + 4 + 1000 = 1008.
    // A limit of 64 therefore stops only the second.
    ASSERT_TRUE(SavePrivateKeyFile(CString(path.c_str()), "old", kKey.data(), DWORD(kKey.size())));
    const Bytes old = FileBytes(path);
    // The new file cannot grow past 64 bytes: the write stops half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again afterwards.
    const rlimit small{64, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Bytes bigKey(1000, 0x5A);
    const BOOL saved = SavePrivateKeyFile(CString(path.c_str()), "new", bigKey.data(), DWORD(bigKey.size()));
    // Restored before the checks, since the limit holds for the whole process, including whatever
    // a failing test writes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(path), old);
    // Only the old file may remain; a half-written temporary file left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1);
}

} // namespace
} // namespace corvane::engine::testing
