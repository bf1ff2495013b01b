// The storage's answers at its edges: media it refuses, missing pointers, the property bag's chunking
// and digits, missing streams and files, read-only files and the one-record medium's count.
#include "storage_test_support.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// Chooses which StorageClient call a refusal row makes, because each call accepts its own set of
// media.
enum class Method { Load, LoadSingle, Save };

// One row of the refusal table: a call, the medium kind handed to it and the exact error it must
// answer.
struct Refusal {
    Method method;
    // A plain ULONG, so that rows can also carry bare values such as 0, 3 or 512.
    ULONG tymed;
    HRESULT expected;
};

// The same medium can be fine for one call and refused by another, so every row names its call.
// LoadSingle has two kinds of refusal: E_NOTIMPL for a storage and a property bag,
// STG_E_INVALIDPARAMETER for the other media listed.
TEST(SignatureStorageMedia, RefusedWhereTheMethodDoesNotHandleThem) {
    const Refusal refusals[] = {
        {Method::Load, AMBR_TYMED_PCSC, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, AMBR_TYMED_PCSC, STG_E_INVALIDPARAMETER},
        {Method::Save, AMBR_TYMED_PCSC, STG_E_INVALIDPARAMETER},
        {Method::Save, AMBR_TYMED_ISTORAGE_EMBEDDED, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, AMBR_TYMED_ISTREAM, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, AMBR_TYMED_RAWFILE, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, AMBR_TYMED_ISTORAGE_EMBEDDED, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, AMBR_TYMED_ISTORAGE, E_NOTIMPL},
        {Method::LoadSingle, AMBR_TYMED_PROPBAG, E_NOTIMPL},
        {Method::Load, 1, STG_E_INVALIDPARAMETER},
        {Method::Load, 512, STG_E_INVALIDPARAMETER},
        {Method::Save, 0, STG_E_INVALIDPARAMETER},
        {Method::LoadSingle, 3, STG_E_INVALIDPARAMETER},
    };
    StorageClient client;
    std::u16string name = widePath(tempPath("refused.dat"));
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.tymed);
        // Every row gets a file name, even where the tymed stands for an interface, so the answer
        // has to come from the tymed before the pointer is used as anything else.
        const AMBRSTGMEDIUM medium = namedMedium(refusal.tymed, name);
        Records records;
        Record record;
        switch (refusal.method) {
        case Method::Load:
            EXPECT_EQ(client.load(medium, records), refusal.expected);
            break;
        case Method::LoadSingle:
            EXPECT_EQ(client.loadSingle(medium, 0, record), refusal.expected);
            break;
        case Method::Save:
            EXPECT_EQ(client.save(medium, sampleRecords()), refusal.expected);
            break;
        }
    }
    // The refused saves were given this usable path, so its absence shows that they were turned
    // down before any file was created.
    EXPECT_FALSE(std::filesystem::exists(tempPath("refused.dat")));
}

// The calls go through the arrow to the raw interface, because the client's own load and save take
// references and could not pass a null pointer.
TEST(SignatureStorageMedia, MissingPointersGiveEPointer) {
    StorageClient client;
    RAW_SIGNDATA* out = nullptr;
    ULONG count = 0;
    RAW_SIGNDATA record{};
    AMBRSTGMEDIUM flat = storageMedium(AMBR_TYMED_FLATFILE, nullptr);
    EXPECT_EQ(client->LoadData(nullptr, &out, &count), E_POINTER);
    EXPECT_EQ(client->LoadData(&flat, nullptr, &count), E_POINTER);
    EXPECT_EQ(client->LoadData(&flat, &out, nullptr), E_POINTER);
    EXPECT_EQ(client->LoadDataSingle(nullptr, &out, 0), E_POINTER);
    EXPECT_EQ(client->LoadDataSingle(&flat, nullptr, 0), E_POINTER);
    EXPECT_EQ(client->SaveData(nullptr, &record, 1), E_POINTER);
    EXPECT_EQ(client->SaveData(&flat, nullptr, 0), E_POINTER);
    // Media whose interface pointer or name is missing.
    for (ULONG tymed :
         {AMBR_TYMED_FLATFILE, AMBR_TYMED_ISTORAGE, AMBR_TYMED_ISTREAM, AMBR_TYMED_COMPFILE,
          AMBR_TYMED_PROPBAG, AMBR_TYMED_DMKFILE, AMBR_TYMED_RAWFILE, AMBR_TYMED_ISTORAGE_EMBEDDED}) {
        SCOPED_TRACE(tymed);
        AMBRSTGMEDIUM empty = storageMedium(tymed, nullptr);
        EXPECT_EQ(client->LoadData(&empty, &out, &count), E_POINTER);
        // Saving to the embedded medium is left out because that medium is itself refused with
        // STG_E_INVALIDPARAMETER, as the refusal table above expects.
        if (tymed != AMBR_TYMED_ISTORAGE_EMBEDDED) {
            EXPECT_EQ(client->SaveData(&empty, &record, 1), E_POINTER);
        }
    }
}

// The hex text of a property bag, value by value.
struct BagText {
    // Counts hex characters, not bytes, so it is twice the packed size.
    LONG length = 0;
    // The texts of "hex0", "hex1" and so on, in that order.
    std::vector<std::u16string> chunks;
    // Tells a missing "lastHex" from one that is present but empty.
    bool hasLast = false;
    std::u16string last;
};

// Reads the values one by one instead of loading records, so that tests see the stored text
// itself. It uses EXPECT because gtest's ASSERT macros return without a value and so only work in
// void functions.
BagText bagText(IPropertyBag* bag) {
    BagText text;
    VARIANT value;
    VariantInit(&value);
    // The type set before Read is the type the caller asks for.
    value.vt = VT_I4;
    EXPECT_EQ(bag->Read(u"hexBuffLength", &value, nullptr), S_OK);
    text.length = value.lVal;
    // Only whole chunks have a number: 1026 characters give 1026 / 1024 = 1 chunk, and the other 2
    // are in "lastHex".
    for (LONG i = 0; i < text.length / 1024; ++i) {
        const std::string digits = "hex" + std::to_string(i);
        const std::u16string name(digits.begin(), digits.end());
        VariantInit(&value);
        value.vt = VT_BSTR;
        EXPECT_EQ(bag->Read(name.c_str(), &value, nullptr), S_OK);
        // The length comes from the BSTR itself, not from a search for a terminator, and the text
        // is copied before VariantClear frees the string.
        text.chunks.emplace_back(value.bstrVal, SysStringLen(value.bstrVal));
        VariantClear(&value);
    }
    VariantInit(&value);
    value.vt = VT_BSTR;
    // This read may fail without failing the test, since a length that is a multiple of 1024
    // leaves no rest to store.
    text.hasLast = SUCCEEDED(bag->Read(u"lastHex", &value, nullptr));
    if (text.hasLast)
        text.last.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

// An ASSERT that fails here leaves only this helper, and the calling test runs on.
void writeText(IPropertyBag* bag, LPCOLESTR name, const std::u16string& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    ASSERT_EQ(bag->Write(name, &value), S_OK);
    VariantClear(&value);
}

TEST(SignatureStoragePropertyBag, ChunksOf1024CharactersAndTheRest) {
    StorageClient client;
    // One record of 496 bytes packs into 512 bytes, 1024 characters; one more byte makes 1026.
    for (size_t dataSize : {496u, 497u}) {
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(createMemoryPropertyBag(bag.put()), S_OK);
        ASSERT_EQ(client.save(bagMedium(bag.get()), {patterned(dataSize, 5)}), S_OK);
        const BagText text = bagText(bag.get());
        // The 16 extra bytes are four DWORDs: the record count, one table entry, the record's
        // dwSize and its flags. With two characters a byte, 496 gives 2 * 512 = 1024 and 497 gives
        // 2 * 513 = 1026.
        EXPECT_EQ(text.length, LONG(2 * (dataSize + 16)));
        // Fatal, because the next check indexes the first chunk.
        ASSERT_EQ(text.chunks.size(), 1u);
        EXPECT_EQ(text.chunks[0].size(), 1024u);
        // An exact multiple of 1024 must leave "lastHex" out altogether rather than write it
        // empty.
        EXPECT_EQ(text.hasLast, dataSize == 497);
        EXPECT_EQ(text.last.size(), dataSize == 497 ? 2u : 0u);
    }
}

// The 17 packed bytes make 34 characters, too few for a numbered chunk, so the whole array can be
// read off "lastHex". Each byte is written low digit first, which turns 0x3A into "a3". The table
// entry is 9 because it counts the one data byte plus 8 for dwSize and flags.
TEST(SignatureStoragePropertyBag, LowDigitFirstAndOnlyLowerCase) {
    StorageClient client;
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(createMemoryPropertyBag(bag.put()), S_OK);
    ASSERT_EQ(client.save(bagMedium(bag.get()), {{Bytes{0x3A}, 0}}), S_OK);
    const BagText text = bagText(bag.get());
    // N = 1, the table entry 9, dwSize 1, the byte 0x3A, flags 0.
    EXPECT_EQ(text.last, u"10000000"
                         u"90000000"
                         u"10000000"
                         u"a3"
                         u"00000000");

    Records loaded;
    ASSERT_EQ(client.load(bagMedium(bag.get()), loaded), S_OK);
    EXPECT_EQ(loaded, (Records{{Bytes{0x3A}, 0}}));

    std::u16string upper = text.last;
    // Three DWORDs of 8 characters come before the data byte, so its digits start at 24. Only
    // their case changes, which means the refusal is about the letters and not about a different
    // value.
    upper.replace(24, 2, u"A3");
    writeText(bag.get(), u"lastHex", upper);
    EXPECT_EQ(client.load(bagMedium(bag.get()), loaded), E_UNEXPECTED);
}

TEST(SignatureStorageCompoundFiles, WithoutTheStreamFailAsTheirMediumSays) {
    StorageClient client;
    const auto file = tempPath("empty.dmk");
    std::u16string name = widePath(file);
    {
        // The file is opened for exclusive use, so this scope must release it before the loads
        // below open it again.
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                   storage.put()),
                  S_OK);
        // Gives the file a stream under another name, so it is a valid compound file that merely
        // lacks the wanted one.
        putStream(storage.get(), u"Something else", Bytes{1, 2, 3});
    }
    Records records;
    Record record;
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_COMPFILE, name), records), E_FAIL);
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_COMPFILE, name), 0, record), E_FAIL);
    // An inkmark file falls back to the nine streams, and the first is missing.
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, name), records), STG_E_FILENOTFOUND);
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, name), 0, record), STG_E_FILENOTFOUND);

    // A caller's storage without the stream looks for "Contents".
    ComPtr<IStorage> storage = memoryStorage();
    // Both storage media answer with the missing stream's own error, unlike a compound file by
    // name, which answers E_FAIL.
    EXPECT_EQ(client.load(storageMedium(AMBR_TYMED_ISTORAGE, storage.get()), records), STG_E_FILENOTFOUND);
    EXPECT_EQ(client.load(storageMedium(AMBR_TYMED_ISTORAGE_EMBEDDED, storage.get()), records),
              STG_E_FILENOTFOUND);
}

TEST(SignatureStorageNamedFiles, MissingFileAndFolderGiveTheSystemsError) {
    StorageClient client;
    std::u16string missing = widePath(tempPath("no-such-file.dat"));
    std::u16string inMissingFolder = widePath(tempPath("no-such-folder/file.dat"));
    Records records;
    Record record;
    for (ULONG tymed : {AMBR_TYMED_FLATFILE, AMBR_TYMED_RAWFILE, AMBR_TYMED_COMPFILE, AMBR_TYMED_DMKFILE}) {
        SCOPED_TRACE(tymed);
        // A compound file that is missing altogether gives the system's error, not the E_FAIL it
        // gives when only its stream is missing.
        EXPECT_EQ(client.load(namedMedium(tymed, missing), records), STG_E_FILENOTFOUND);
    }
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_FLATFILE, inMissingFolder), records), STG_E_PATHNOTFOUND);
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_FLATFILE, missing), 0, record), STG_E_FILENOTFOUND);
    // Saving does not create missing folders.
    EXPECT_EQ(client.save(namedMedium(AMBR_TYMED_FLATFILE, inMissingFolder), sampleRecords()),
              STG_E_PATHNOTFOUND);
}

// Nothing here is skipped for a privileged user. The system lets such a user open files whatever
// their mode, so the refusal has to follow from the mode bits and not just from a failed open.
TEST(SignatureStorageNamedFiles, ReadOnlyFilesAreRefusedWhoeverRuns) {
    StorageClient client;
    const auto inkmark = tempPath("read-only.dmk");
    const auto key = tempPath("read-only.prk");
    std::u16string inkmarkName = widePath(inkmark);
    std::u16string keyName = widePath(key);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, inkmarkName), sampleRecords()), S_OK);
    ASSERT_EQ(client.save(namedMedium(AMBR_TYMED_RAWFILE, keyName), {patterned(10, 1)}), S_OK);
    // By default permissions() replaces the whole mode, so the file ends up as 0440 and nobody may
    // write it.
    std::filesystem::permissions(inkmark,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::filesystem::permissions(key, std::filesystem::perms::owner_read);
    const Bytes inkmarkBefore = readBytes(inkmark);

    // Loading an inkmark file opens it for writing too, so a read-only one is refused.
    Records records;
    Record record;
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_DMKFILE, inkmarkName), records), STG_E_ACCESSDENIED);
    EXPECT_EQ(client.loadSingle(namedMedium(AMBR_TYMED_DMKFILE, inkmarkName), 0, record), STG_E_ACCESSDENIED);
    // Even a save with no records must be refused before it touches the file.
    EXPECT_EQ(client.save(namedMedium(AMBR_TYMED_DMKFILE, inkmarkName), {}), STG_E_ACCESSDENIED);
    EXPECT_EQ(client.save(namedMedium(AMBR_TYMED_RAWFILE, keyName), {patterned(3, 1)}), STG_E_ACCESSDENIED);
    EXPECT_EQ(readBytes(inkmark), inkmarkBefore);
    // A one-record file holds the record's bare bytes, with no count, table or flags around them.
    EXPECT_EQ(readBytes(key), patterned(10, 1).bytes);
    // A one-record file is only read.
    EXPECT_EQ(client.load(namedMedium(AMBR_TYMED_RAWFILE, keyName), records), S_OK);
}

// Since such a file stores only the data bytes, it could neither separate two records nor mark
// that there are none. Both counts are refused before a file appears.
TEST(SignatureStorageOneRecordFile, TakesExactlyOneRecord) {
    StorageClient client;
    const auto file = tempPath("two.prk");
    std::u16string name = widePath(file);
    EXPECT_EQ(client.save(namedMedium(AMBR_TYMED_RAWFILE, name), {patterned(4, 1), patterned(5, 1)}),
              STG_E_INVALIDPARAMETER);
    EXPECT_EQ(client.save(namedMedium(AMBR_TYMED_RAWFILE, name), {}), STG_E_INVALIDPARAMETER);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
