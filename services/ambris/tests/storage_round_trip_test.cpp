// Save then load gives back the same records on every medium that saves, and every medium keeps them in
// the packed layout; the one-record file holds exactly the record's bytes.
#include "storage_test_support.h"

#include <functional>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// One medium set up for a save and a later load, and what it holds afterwards as a packed array.
struct MediumCase {
    // Goes into the temp file's name and the test's own name, so it has to be unique and use only
    // characters that GoogleTest accepts there.
    const char* name;
    ULONG tymed;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const MediumCase& medium, std::ostream* out) {
    *out << medium.name;
}

// SetUp builds a file name, a storage, a stream and a bag for each case, whichever one the case
// uses. medium() then describes the chosen one afresh for each call, while the fixture keeps the
// object or name alive.
class SignatureStorageRoundTrip : public ::testing::TestWithParam<MediumCase> {
protected:
    void SetUp() override {
        file_ = tempPath(std::string("round-trip-") + GetParam().name);
        // A file left by an earlier run must not be what the load reads.
        std::filesystem::remove(file_);
        fileName_ = widePath(file_);
        storage_ = memoryStorage();
        // TRUE ties the memory block to the stream, which frees it on its last release.
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream_.put()), S_OK);
        ASSERT_EQ(createMemoryPropertyBag(bag_.put()), S_OK);
    }

    AMBRSTGMEDIUM medium() {
        switch (GetParam().tymed) {
        case AMBR_TYMED_ISTORAGE:
            return storageMedium(AMBR_TYMED_ISTORAGE, storage_.get());
        case AMBR_TYMED_ISTREAM:
            return streamMedium(stream_.get());
        case AMBR_TYMED_PROPBAG:
            return bagMedium(bag_.get());
        default:
            // The flat, compound and inkmark cases come here. The result points into fileName_, so
            // that string must not change while the medium is in use.
            return namedMedium(GetParam().tymed, fileName_);
        }
    }

    // Sets the caller's stream back to its start, as a caller does between writing and reading.
    void rewind() {
        LARGE_INTEGER start{};
        stream_->Seek(start, STREAM_SEEK_SET, nullptr);
    }

    // The packed array as the medium keeps it.
    Bytes stored() {
        switch (GetParam().tymed) {
        case AMBR_TYMED_FLATFILE:
            return readBytes(file_);
        case AMBR_TYMED_ISTORAGE:
            return streamBytes(storage_.get(), u"AmbrelStream");
        case AMBR_TYMED_ISTREAM: {
            // The block still belongs to the stream, so it is only locked and copied, never freed.
            // Going through the block also leaves the stream's seek position alone.
            HGLOBAL block = nullptr;
            GetHGlobalFromStream(stream_.get(), &block);
            const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
            Bytes copy(bytes, bytes + GlobalSize(block));
            GlobalUnlock(block);
            return copy;
        }
        case AMBR_TYMED_PROPBAG:
            return {}; // the hex text is checked by the property-bag cases
        default: {
            ComPtr<IStorage> file;
            EXPECT_EQ(StgOpenStorage(fileName_.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                     file.put()),
                      S_OK);
            // A failed open gives no bytes, so the comparison fails instead of calling through a
            // null pointer.
            return file ? streamBytes(file.get(), u"AmbrelStream") : Bytes{};
        }
        }
    }

    StorageClient client_;
    std::filesystem::path file_;
    std::u16string fileName_;
    ComPtr<IStorage> storage_;
    ComPtr<IStream> stream_;
    ComPtr<IPropertyBag> bag_;
};

TEST_P(SignatureStorageRoundTrip, GivesBackCountSizesBytesAndFlags) {
    // The packed sizes are 3043, 4, 16 and 40029 bytes. The last is 4 for N, 8 for the table,
    // 40008 for the first body and 9 for the second. Going from 3043 down to 4 on the same medium
    // shows that a shorter save leaves nothing of the longer one.
    const std::vector<Records> arrays = {
        sampleRecords(),
        {},             // 4 bytes of N = 0
        {{Bytes{}, 0}}, // a body of 8 bytes
        {patterned(40000, 1), patterned(1, 0xFFFFFFFF)},
    };
    for (const Records& records : arrays) {
        SCOPED_TRACE(records.size());
        // Writing to a stream does not shorten it: without this, the 4-byte array would be
        // followed by 3039 old bytes. SetSize does not move the seek position, hence the rewind
        // after it.
        stream_->SetSize(ULARGE_INTEGER{});
        rewind();
        ASSERT_EQ(client_.save(medium(), records), S_OK);
        if (GetParam().tymed != AMBR_TYMED_PROPBAG) {
            EXPECT_EQ(stored(), packedLayout(records));
        }
        // The save leaves the stream positioned after its last byte, where a load would find
        // nothing.
        rewind();
        Records loaded;
        ASSERT_EQ(client_.load(medium(), loaded), S_OK);
        EXPECT_EQ(loaded, records);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMediumThatSaves, SignatureStorageRoundTrip,
    ::testing::Values(MediumCase{"flat", AMBR_TYMED_FLATFILE}, MediumCase{"storage", AMBR_TYMED_ISTORAGE},
                      MediumCase{"stream", AMBR_TYMED_ISTREAM}, MediumCase{"compound", AMBR_TYMED_COMPFILE},
                      MediumCase{"bag", AMBR_TYMED_PROPBAG}, MediumCase{"inkmark", AMBR_TYMED_DMKFILE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureStorageOneRecordFile, HoldsExactlyTheRecordsBytes) {
    StorageClient client;
    const auto file = tempPath("key.prk");
    std::u16string name = widePath(file);
    // Flags of 9 differ from the 1 expected back, so the check can tell a stored value from the
    // fixed one.
    const Record record = patterned(700, 9);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_RAWFILE, name), {record}), S_OK);
    EXPECT_EQ(readBytes(file), record.bytes);

    Records loaded;
    ASSERT_EQ(client.load(namedMedium(AMBR_TYMED_RAWFILE, name), loaded), S_OK);
    // Neither size nor flags are stored apart: the flags read back as 1.
    EXPECT_EQ(loaded, (Records{{record.bytes, 1}}));

    // An empty file still counts as one record with no bytes, not as zero records.
    writeBytes(file, {});
    ASSERT_EQ(client.load(namedMedium(AMBR_TYMED_RAWFILE, name), loaded), S_OK);
    EXPECT_EQ(loaded, (Records{{Bytes{}, 1}}));
}

TEST(SignatureStorageSingleRecord, EveryIndexOfEveryRandomAccessMedium) {
    StorageClient client;
    const Records records = sampleRecords();
    for (ULONG tymed : {AMBR_TYMED_FLATFILE, AMBR_TYMED_COMPFILE, AMBR_TYMED_DMKFILE}) {
        SCOPED_TRACE(tymed);
        std::u16string name = widePath(tempPath("single-" + std::to_string(tymed)));
        ASSERT_EQ(client.save(namedMedium(tymed, name), records), S_OK);
        // Each index is read through a newly built medium, so no read depends on the one before.
        // Index 1 is the empty record, whose body is just its size and flags.
        for (ULONG i = 0; i < records.size(); ++i) {
            Record record;
            ASSERT_EQ(client.loadSingle(namedMedium(tymed, name), i, record), S_OK);
            EXPECT_EQ(record, records[i]);
        }
        // With three records this asks for index 3, the first one past the end.
        Record past;
        EXPECT_EQ(client.loadSingle(namedMedium(tymed, name), ULONG(records.size()), past),
                  AMBR_STG_E_INDEX_PAST_END);
    }
}

// Four bytes are written first, so the save starts at position 4. The block must then hold those 4
// bytes untouched and the 3043 packed bytes after them, 3047 in all.
TEST(SignatureStorageCallersStream, WrittenAtItsPositionAndReadFromThere) {
    StorageClient client;
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    const Bytes lead{'h', 'e', 'a', 'd'};
    ASSERT_EQ(stream->Write(lead.data(), ULONG(lead.size()), nullptr), S_OK);
    const Records records = sampleRecords();
    ASSERT_EQ(client.save(streamMedium(stream.get()), records), S_OK);

    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
    Bytes expected = lead;
    const Bytes packed = packedLayout(records);
    expected.insert(expected.end(), packed.begin(), packed.end());
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(Bytes(bytes, bytes + GlobalSize(block)), expected);
    GlobalUnlock(block);
}

} // namespace
