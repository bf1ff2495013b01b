// The older layouts, built here with the compound-file layer: an inkmark file of nine root streams, and
// an embedding storage whose "Contents" archive holds the image of a compound file of ten streams.
#include "corvane/mfc/archive.h"
#include "corvane/mfc/mem_file.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// The order is the record order: stream i must come back as record i, so entries cannot be
// rearranged.
const std::u16string kNineStreams[] = {
    u"User private key", u"Cryptography keys",     u"User data",
    u"Font data",        u"Watermark data",        u"Object states data",
    u"Certificates",     u"Signature events list", u"Signature show data",
};

// Again in record order. The last eight names are the last eight of the nine-stream list, each one
// index later: "Cryptography keys" is record 2 here and record 1 there.
const std::u16string kTenStreams[] = {
    u"Ambrel control data", u"Signature hash data", u"Cryptography keys",
    u"User data",           u"Font data",           u"Watermark data",
    u"Object states data",  u"Certificates",        u"Signature events list",
    u"Signature show data",
};

// Stream i holds i * 37 patterned bytes (the first is empty); every record reads back with flags 1.
Records legacyRecords(size_t count) {
    Records records;
    // Each size is different, from 0 up to 333 bytes for record 9, so two swapped streams would
    // show. The flags never reach a stream, because putStreams writes only the bytes.
    for (size_t i = 0; i < count; ++i)
        records.push_back({patterned(i * 37, 1).bytes, 1});
    return records;
}

// N is taken from the array and also sets how many records are made, so count must not exceed it.
// A smaller count leaves out the last streams, which is how the tests build incomplete files.
template <size_t N> void putStreams(IStorage* storage, const std::u16string (&names)[N], size_t count) {
    const Records records = legacyRecords(N);
    for (size_t i = 0; i < count; ++i)
        putStream(storage, names[i].c_str(), records[i].bytes);
}

// The image of a compound file holding the first `count` of the ten streams.
Bytes embeddedImage(size_t count) {
    // Declared outside the scope below, so the memory outlives the storage built on it. TRUE frees
    // that memory with the last reference.
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()), S_OK);
    {
        ComPtr<IStorage> storage;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(
                      bytes.get(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, storage.put()),
                  S_OK);
        putStreams(storage.get(), kTenStreams, count);
        // The image is read straight from the bytes underneath, so the storage is committed and
        // then released before its size is taken.
        EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    }
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, so there is no string to free afterwards.
    bytes->Stat(&stat, STATFLAG_NONAME);
    Bytes image(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    bytes->ReadAt(ULARGE_INTEGER{}, image.data(), ULONG(image.size()), &read);
    return image;
}

// The "Contents" archive: two DWORDs with a header, the image's length and the image.
Bytes contentsArchive(const Bytes& image, bool withHeader) {
    // The memory file must outlive the archive that writes to it.
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        // With the header the image's length sits at offset 8, without it at offset 0.
        if (withHeader)
            archive << DWORD(0x00010002) << DWORD(0xFFFFFFFF);
        archive << DWORD(image.size());
        archive.Write(image.data(), UINT(image.size()));
        // Flushes what the archive still buffers; only then does Detach hand over the complete
        // bytes.
        archive.Close();
    }
    return file.Detach();
}

TEST(SignatureStorageNineStreamInkmark, LoadsNineRecordsAndSavesAsTheCurrentLayout) {
    StorageClient client;
    const auto file = tempPath("older.dmk");
    std::u16string name = widePath(file);
    {
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                   storage.put()),
                  S_OK);
        putStreams(storage.get(), kNineStreams, 9);
    }
    Records loaded;
    ASSERT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, name), loaded), S_OK);
    EXPECT_EQ(loaded, legacyRecords(9));

    // The first, a middle and the last stream, each read on its own.
    for (ULONG index : {0u, 4u, 8u}) {
        Record record;
        ASSERT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, name), index, record), S_OK);
        EXPECT_EQ(record, legacyRecords(9)[index]);
    }
    Record record;
    // Index 9 is one past the last record and gets the index error, not the error of a missing
    // stream.
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, name), 9, record), AMBR_STG_E_INDEX_PAST_END);
    // A compound file by name reads no older layout.
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_COMPFILE, name), loaded), E_FAIL);

    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, name), loaded), S_OK);
    // The save leaves a single root stream, so none of the nine older ones stays behind.
    EXPECT_EQ(rootNames(file), std::vector<std::u16string>{u"AmbrelStream"});
    Records again;
    ASSERT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, name), again), S_OK);
    EXPECT_EQ(again, loaded);
}

// Only the last stream, "Signature show data", is left out. A full load needs all nine and fails,
// while a single read needs just its own stream: index 7 still works and index 8 reports the
// missing one.
TEST(SignatureStorageNineStreamInkmark, AMissingStreamEndsTheLoadWithItsError) {
    StorageClient client;
    const auto file = tempPath("older-short.dmk");
    std::u16string name = widePath(file);
    {
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                   storage.put()),
                  S_OK);
        putStreams(storage.get(), kNineStreams, 8);
    }
    Records loaded;
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, name), loaded), STG_E_FILENOTFOUND);
    Record record;
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, name), 7, record), S_OK);
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, name), 8, record), STG_E_FILENOTFOUND);
}

// Pairs a storage medium with the form of "Contents" it reads: AMBR_TYMED_ISTORAGE expects the two
// leading DWORDs, the embedded medium starts at the length.
struct EmbeddedCase {
    ULONG tymed;
    bool withHeader;
};

TEST(SignatureStorageEmbeddedContents, LoadsTenRecordsWithAndWithoutTheHeader) {
    StorageClient client;
    for (const EmbeddedCase& layout :
         {EmbeddedCase{AMBR_TYMED_ISTORAGE, true}, EmbeddedCase{AMBR_TYMED_ISTORAGE_EMBEDDED, false}}) {
        SCOPED_TRACE(layout.tymed);
        ComPtr<IStorage> storage = memoryStorage();
        putStream(storage.get(), u"Contents", contentsArchive(embeddedImage(10), layout.withHeader));
        Records loaded;
        ASSERT_EQ(client.load(storageMedium(layout.tymed, storage.get()), loaded), S_OK);
        EXPECT_EQ(loaded, legacyRecords(10));

        // The current layout, once written, is what is read.
        ASSERT_EQ(client.save(storageMedium(AMBR_TYMED_ISTORAGE, storage.get()), sampleRecords()), S_OK);
        // Both rounds saved through AMBR_TYMED_ISTORAGE, because saving to the embedded medium is
        // refused. Loading through the round's own medium then has to return the new records
        // instead of the ten from "Contents".
        ASSERT_EQ(client.load(storageMedium(layout.tymed, storage.get()), loaded), S_OK);
        EXPECT_EQ(loaded, sampleRecords());
    }
}

TEST(SignatureStorageEmbeddedContents, DamagedContentsAreRefused) {
    StorageClient client;
    const Bytes image = embeddedImage(10);
    Bytes lyingLength = contentsArchive(image, false);
    lyingLength[0] = 0xFF; // L runs past the end
    Bytes truncated = contentsArchive(image, false);
    // Three bytes are one short of the DWORD that holds the length.
    truncated.resize(3);
    // The length of 600 is true here, so the load gets as far as opening the image and fails
    // there.
    Bytes notAnImage = contentsArchive(Bytes(600, 0x41), false);

    struct Case {
        const char* name;
        Bytes contents;
        HRESULT expected;
    };
    // Every row is built without the header because all of them load through the embedded medium.
    // STG_E_FILEALREADYEXISTS is what the storage API answers for existing data that is not a
    // compound file. In the last row the image opens, but its tenth stream is missing.
    const Case cases[] = {
        {"length past the end", lyingLength, E_UNEXPECTED},
        {"no whole length", truncated, E_UNEXPECTED},
        {"no compound file", notAnImage, STG_E_FILEALREADYEXISTS},
        {"nine of ten streams", contentsArchive(embeddedImage(9), false), STG_E_FILENOTFOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IStorage> storage = memoryStorage();
        putStream(storage.get(), u"Contents", c.contents);
        Records loaded;
        EXPECT_EQ(client.load(storageMedium(AMBR_TYMED_ISTORAGE_EMBEDDED, storage.get()), loaded),
                  c.expected);
    }
}

} // namespace
