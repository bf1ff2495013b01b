// Stored arrays whose counts and sizes lie about what the medium holds are refused before anything is
// allocated or read past their end, on every loading medium; saving never loses the file it replaces,
// keeps its permissions, makes key-holding files private and takes names as they are.
#include "corvane/base/files.h"
#include "corvane/base/text.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// A damaged packed array, with a name that shows in the failure trace.
struct Lie {
    const char* name;
    Bytes packed;
};

// The packed layout is a count, a table with one entry per record, then the bodies, each made of
// dwSize, data and flags. Most lies start from a valid array of three records and change one spot,
// so a refusal can be traced to that spot.
std::vector<Lie> lies() {
    const Bytes good = packedLayout(sampleRecords());
    Bytes hugeCount = good;
    // The count's top byte: 3 becomes 0xFF000003, whose table would need about 16 GB. Multiplied
    // by 4 in 32 bits it would also wrap.
    hugeCount[3] = 0xFF;
    Bytes countPastTable = good;
    // A table of 200 entries would end at byte 804, still inside the 3048 bytes. Checking that the
    // table fits is therefore not enough, since entries from the fourth on are really body bytes.
    countPastTable[0] = 200;
    Bytes sizePastEnd = good;
    // The bodies start at 16, after the count and three entries. Setting the second byte of dwSize
    // makes it claim at least 0xF000 bytes, far more than the array holds.
    sizePastEnd[4 + 12 + 1] = 0xF0; // the first body's dwSize
    Bytes lastSizePastEnd = good;
    // Counted back from the end: 4 bytes of flags, 3000 of data and 4 of dwSize, then its second
    // byte. The size 0x0BB8 becomes 0x20B8, or 8376 bytes.
    lastSizePastEnd[lastSizePastEnd.size() - 4 - 3000 - 4 + 1] = 0x20;
    // All counts and sizes are still true; only the last byte of the final flags is gone.
    Bytes lastFlagsCut(good.begin(), good.end() - 1);
    return {
        {"empty", {}},
        {"shorter than the count", {1, 0, 0}},
        {"count without table", {1, 0, 0, 0}},
        {"huge count", hugeCount},
        {"count past the table", countPastTable},
        {"first size past the end", sizePastEnd},
        {"last size past the end", lastSizePastEnd},
        {"last flags cut", lastFlagsCut},
    };
}

// Every loading medium holding the same packed bytes.
class SignatureStorageLyingArrays : public ::testing::Test {
protected:
    // Puts the same bytes on one medium after another and expects the same answer from each. The
    // label after each check tells which medium failed.
    void expectRefused(const Bytes& packed) {
        Records loaded;
        const auto flat = tempPath("lying.dat");
        writeBytes(flat, packed);
        std::u16string flatName = widePath(flat);
        EXPECT_EQ(client_.load(namedMedium(AMBR_TYMED_FLATFILE, flatName), loaded), E_UNEXPECTED) << "flat";

        ComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
        stream->Write(packed.data(), ULONG(packed.size()), nullptr);
        LARGE_INTEGER start{};
        // Writing leaves the position at the end, so without this the load would find nothing to
        // read, whatever the bytes say.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(client_.load(streamMedium(stream.get()), loaded), E_UNEXPECTED) << "stream";

        ComPtr<IStorage> storage = memoryStorage();
        // With this stream present the storage must judge its contents and not fall back to an
        // older layout.
        putStream(storage.get(), u"AmbrelStream", packed);
        EXPECT_EQ(client_.load(storageMedium(AMBR_TYMED_ISTORAGE, storage.get()), loaded), E_UNEXPECTED)
            << "storage";

        const auto compound = tempPath("lying.dmk");
        std::u16string compoundName = widePath(compound);
        {
            // Released at the end of the scope, because the exclusive opening would block the load
            // below.
            ComPtr<IStorage> file;
            ASSERT_EQ(StgCreateDocfile(compoundName.c_str(),
                                       STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, file.put()),
                      S_OK);
            putStream(file.get(), u"AmbrelStream", packed);
        }
        EXPECT_EQ(client_.load(namedMedium(AMBR_TYMED_DMKFILE, compoundName), loaded), E_UNEXPECTED)
            << "inkmark";

        if (packed.empty())
            return; // an empty hex text is checked with the bag's own lies
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(createMemoryPropertyBag(bag.put()), S_OK);
        // The lying bytes as a save would have written them.
        std::u16string hex;
        for (BYTE b : packed) {
            // Low digit first, the order in which a save writes them.
            hex += u"0123456789abcdef"[b & 15];
            hex += u"0123456789abcdef"[b >> 4];
        }
        writeValue(bag.get(), u"hexBuffLength", LONG(hex.size()));
        // Splits as a save does: numbered chunks of 1024 characters, and "lastHex" only if
        // something is left over.
        for (size_t i = 0; i < hex.size() / 1024; ++i)
            writeText(bag.get(), chunkName(i), hex.substr(i * 1024, 1024));
        if (hex.size() % 1024)
            writeText(bag.get(), u"lastHex", hex.substr(hex.size() / 1024 * 1024));
        EXPECT_EQ(client_.load(bagMedium(bag.get()), loaded), E_UNEXPECTED) << "bag";
    }

    static std::u16string chunkName(size_t i) {
        const std::string digits = "hex" + std::to_string(i);
        // The name is plain ASCII, so each char widens to one UTF-16 unit.
        return {digits.begin(), digits.end()};
    }
    static void writeValue(IPropertyBag* bag, const std::u16string& name, LONG number) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = number;
        ASSERT_EQ(bag->Write(name.c_str(), &value), S_OK);
    }
    static void writeText(IPropertyBag* bag, const std::u16string& name, const std::u16string& text) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        ASSERT_EQ(bag->Write(name.c_str(), &value), S_OK);
        VariantClear(&value);
    }

    StorageClient client_;
};

TEST_F(SignatureStorageLyingArrays, AreUnexpectedOnEveryLoadingMedium) {
    for (const Lie& lie : lies()) {
        SCOPED_TRACE(lie.name);
        expectRefused(lie.packed);
    }
}

// Here the packed bytes are right and only "hexBuffLength" is changed after a normal save. The
// error shows how far the load got: E_UNEXPECTED for a length that cannot be right or does not
// match the text, E_INVALIDARG once a chunk it asks for is missing.
TEST_F(SignatureStorageLyingArrays, PropertyBagLengthsThatLie) {
    const Bytes packed = packedLayout(sampleRecords()); // 3048 bytes: 6096 characters
    struct Case {
        const char* name;
        LONG length;
        HRESULT expected;
    };
    // 6096 characters are five chunks and a rest of 976. 7120 claims six chunks with the same
    // rest, so only the missing chunk can give it away. 0x7FFFFC00 claims 2097151 chunks, so the
    // load must not reserve the claimed size up front.
    const Case cases[] = {
        {"zero", 0, E_UNEXPECTED},
        {"negative", -2048, E_UNEXPECTED},
        {"odd", 6095, E_UNEXPECTED},
        {"one chunk too many", 7120, E_INVALIDARG},       // "hex5" is not there
        {"huge", 0x7FFFFC00, E_INVALIDARG},               // runs out of chunks long before memory
        {"rest of the wrong length", 6094, E_UNEXPECTED}, // "lastHex" holds 976 characters, not 974
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(createMemoryPropertyBag(bag.put()), S_OK);
        ASSERT_EQ(client_.save(bagMedium(bag.get()), sampleRecords()), S_OK);
        writeValue(bag.get(), u"hexBuffLength", c.length);
        Records loaded;
        EXPECT_EQ(client_.load(bagMedium(bag.get()), loaded), c.expected);
    }
}

// A single read looks only at the count, the table and the body it wants. It therefore has its own
// errors and can still succeed on an array that a full load would refuse.
TEST_F(SignatureStorageLyingArrays, SingleRecordReadsCheckTheTableAndTheBody) {
    const Bytes good = packedLayout(sampleRecords());
    Bytes entryPastEnd = good;
    // Byte 14 is the third byte of entry 2. That entry was 3000 + 8 = 3008 and becomes 1051584.
    entryPastEnd[4 + 4 * 2 + 2] = 0x10; // the last table entry: 0x100000 + ...
    Bytes entryTooSmall = good;
    // An entry counts dwSize and flags as well as the data, so 8 is the smallest possible value
    // and 7 cannot be a body.
    entryTooSmall[4] = 7;
    entryTooSmall[5] = 0;
    Bytes bodyDisagrees = good;
    bodyDisagrees[4 + 12] = 2; // record 0's dwSize no longer matches its table entry
    // Claims five records but ends before the table. Index 4 is within the count, so the failure
    // comes from the missing entry and not from the index.
    const Bytes countOnly = {5, 0, 0, 0};

    struct Case {
        const char* name;
        Bytes packed;
        ULONG index;
        HRESULT expected;
    };
    // The count is 3, so index 3 is the first one past the end. In the last row record 1 lies
    // before the body whose entry was changed, so it must still load.
    const Case cases[] = {
        {"body past the end", entryPastEnd, 2, AMBR_STG_E_BODY_SHORT},
        {"entry smaller than a body", entryTooSmall, 0, E_UNEXPECTED},
        {"body disagrees with its entry", bodyDisagrees, 0, E_UNEXPECTED},
        {"count without table", countOnly, 4, E_UNEXPECTED},
        {"no whole count", {5, 0}, 0, E_UNEXPECTED},
        {"index equal to the count", good, 3, AMBR_STG_E_INDEX_PAST_END},
        {"the others stay readable", entryPastEnd, 1, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flat = tempPath("lying-single.dat");
        writeBytes(flat, c.packed);
        std::u16string flatName = widePath(flat);
        Record record;
        EXPECT_EQ(client_.loadSingle(namedMedium(AMBR_TYMED_FLATFILE, flatName), c.index, record), c.expected)
            << "flat";

        const auto compound = tempPath("lying-single.dmk");
        std::u16string compoundName = widePath(compound);
        {
            ComPtr<IStorage> file;
            ASSERT_EQ(StgCreateDocfile(compoundName.c_str(),
                                       STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, file.put()),
                      S_OK);
            putStream(file.get(), u"AmbrelStream", c.packed);
        }
        // The packed bytes must give the same answer from a stream inside a compound file as from
        // a flat file.
        EXPECT_EQ(client_.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, compoundName), c.index, record),
                  c.expected)
            << "inkmark";
    }
}

TEST(SignatureStorageSavingFiles, AFailedSaveLeavesTheOldFileWhole) {
    StorageClient client;
    // The one-record medium is not in the list because it refuses two records before any packing
    // starts.
    for (ULONG tymed : {AMBR_TYMED_FLATFILE, AMBR_TYMED_COMPFILE, AMBR_TYMED_DMKFILE}) {
        SCOPED_TRACE(tymed);
        const auto file = tempPath("kept-" + std::to_string(tymed));
        std::u16string name = widePath(file);
        ASSERT_EQ(client.save(namedMedium(tymed, name), sampleRecords()), S_OK);
        const Bytes before = readBytes(file);
        // A record that claims far more bytes than an array can hold fails the packing.
        BYTE byte = 0;
        // In 32 bits 0xFFFFFFF0 + 0x100 wraps to 0xF0, so a careless sum would look like a small
        // array. The total has to be checked before copying, as each pointer has just one byte
        // behind it.
        RAW_SIGNDATA records[] = {{0xFFFFFFF0, &byte, 0}, {0x100, &byte, 0}};
        AMBRSTGMEDIUM medium = namedMedium(tymed, name);
        // Uses the raw interface, since the client's save takes real byte arrays and could not
        // state a false size.
        EXPECT_EQ(client->SaveData(&medium, records, 2), E_OUTOFMEMORY);
        EXPECT_EQ(readBytes(file), before);
        Records loaded;
        EXPECT_EQ(client.load(namedMedium(tymed, name), loaded), S_OK);
        EXPECT_EQ(loaded, sampleRecords());
    }
}

// An inkmark file and a one-record file hold a private key: they are their owner's alone after every save,
// also when the file they replace was readable by others. Other files keep the mode of the file they
// replace.
TEST(SignatureStorageSavingFiles, KeyHoldingFilesArePrivateAfterEverySave) {
    StorageClient client;
    // The expected modes depend on the umask: 022 turns 0666 into 0644. It applies to the whole
    // process, so the old value is kept and put back at the end.
    const mode_t oldMask = ::umask(022);
    struct Case {
        ULONG tymed;
        // The mode after a save that creates the file.
        unsigned created;
        // The mode set by hand between the two saves.
        unsigned before;
        // The mode after the second save has replaced the file.
        unsigned replaced;
    };
    // Flat and compound files are set to 0640, which differs from the 0644 of a new file, so a
    // mode that was kept can be told from one made afresh.
    for (const Case& c :
         {Case{AMBR_TYMED_DMKFILE, 0600, 0644, 0600}, Case{AMBR_TYMED_RAWFILE, 0600, 0644, 0600},
          Case{AMBR_TYMED_FLATFILE, 0644, 0640, 0640}, Case{AMBR_TYMED_COMPFILE, 0644, 0640, 0640}}) {
        SCOPED_TRACE(c.tymed);
        const auto file = tempPath("mode-" + std::to_string(c.tymed));
        // A file left by an earlier run would turn the first save into a replacement and its mode
        // check into the wrong one.
        std::filesystem::remove(file);
        std::u16string name = widePath(file);
        ASSERT_EQ(client.save(namedMedium(c.tymed, name), {patterned(100, 1)}), S_OK);
        EXPECT_EQ(permissions(file), c.created);
        ::chmod(file.c_str(), c.before);
        ASSERT_EQ(client.save(namedMedium(c.tymed, name), {patterned(200, 1)}), S_OK);
        EXPECT_EQ(permissions(file), c.replaced);
    }
    // Through a link the file it names is the one replaced.
    const auto target = tempPath("mode-target");
    const auto link = tempPath("mode-link");
    // Removes the link itself and not its target; create_symlink fails if the name is taken.
    std::filesystem::remove(link);
    std::u16string targetName = widePath(target), linkName = widePath(link);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, targetName), {patterned(10, 1)}), S_OK);
    ::chmod(target.c_str(), 0644);
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, linkName), {patterned(20, 1)}), S_OK);
    // Checks the target, which had been opened up to 0644: saving through the link must make the
    // real file private again.
    EXPECT_EQ(permissions(target), 0600u);
    ::umask(oldMask);
    // Nothing is left beside the saved files.
    for (const auto& entry : std::filesystem::directory_iterator(tempPath(""))) {
        const std::string fileName = entry.path().filename().string();
        // The folder also holds other tests' files, so only this test's names are looked at. None
        // of those contains a dot, so a dot would mark an extra file left by a save.
        if (fileName.starts_with("mode-")) {
            EXPECT_EQ(fileName.find('.'), std::string::npos) << fileName;
        }
    }
}

TEST(SignatureStorageSavingFiles, ALinkStaysAndItsFileIsReplaced) {
    StorageClient client;
    const auto target = tempPath("linked-target.dmk");
    const auto link = tempPath("linked.dmk");
    std::filesystem::remove(link);
    std::u16string targetName = widePath(target);
    std::u16string linkName = widePath(link);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, targetName), {patterned(10, 1)}), S_OK);
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, linkName), sampleRecords()), S_OK);
    // Replacing the link's own name would have put a regular file in its place and left the target
    // with the old record.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    Records loaded;
    // Loads by the target's name to show that the new records went into the file behind the link.
    ASSERT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, targetName), loaded), S_OK);
    EXPECT_EQ(loaded, sampleRecords());
}

// A name in any script reaches its file whether it comes as ANSI text widened character by character, as
// the engine hands it over, or as its own characters, as an automation host does.
TEST(SignatureStorageSavingFiles, NamesInAnyScriptReachTheirFiles) {
    StorageClient client;
    // The last name is a character outside the basic plane, which takes two UTF-16 units.
    for (const std::string base :
         {"\u041f\u0451\u0442\u0440", "\u039b\u03ad\u03be\u03b7", "\u6587\u6863", "\U0001F600"}) {
        const auto file = tempPath(base + ".dmk");
        // The same path in both forms: its ANSI text widened, and its UTF-8 converted to real
        // UTF-16.
        for (std::u16string name :
             {corvane::ansiToWide(corvane::ansiPath(file.string())), corvane::utf8ToWide(file.string())}) {
            for (ULONG tymed : {AMBR_TYMED_DMKFILE, AMBR_TYMED_FLATFILE, AMBR_TYMED_COMPFILE}) {
                SCOPED_TRACE(base + " " + std::to_string(tymed));
                // Makes the existence check below prove this very save, since all forms and media
                // share one file.
                std::filesystem::remove(file);
                ASSERT_EQ(client.save(namedMedium(tymed, name), sampleRecords()), S_OK);
                EXPECT_TRUE(std::filesystem::exists(file));
                Records loaded;
                ASSERT_EQ(client.load(namedMedium(tymed, name), loaded), S_OK);
                EXPECT_EQ(loaded, sampleRecords());
            }
        }
    }
}

TEST(SignatureStorageSavingFiles, NamesReachTheFileSystemAsTheyAre) {
    StorageClient client;
    // Quotes, a pipe and a command substitution: if the name ever passed through a shell, it would
    // run the touch.
    const std::string odd = "a b;$(touch injected)'\"`|&.dmk";
    const auto file = tempPath(odd);
    std::u16string name = widePath(file);
    for (ULONG tymed : {AMBR_TYMED_DMKFILE, AMBR_TYMED_FLATFILE}) {
        ASSERT_EQ(client.save(namedMedium(tymed, name), sampleRecords()), S_OK);
        Records loaded;
        ASSERT_EQ(client.load(namedMedium(tymed, name), loaded), S_OK);
        EXPECT_EQ(loaded, sampleRecords());
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    // The substitution would create its file in the shell's working directory, so both the
    // temporary folder and the current one are checked.
    EXPECT_FALSE(std::filesystem::exists(tempPath("injected")));
    EXPECT_FALSE(std::filesystem::exists("injected"));
}

} // namespace
