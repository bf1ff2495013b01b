// The shared storage object's cache, certificate-list utilities, one-record files and the memory
// streams behind record slots.
#include "corvane/com/runtime.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/service_objects.h"
#include "service_modules.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane::engine::testing;
using corvane::ComPtr;
using ::testing::_;
using ::testing::Return;

namespace {

// A storage object of the test's own that shows its reference count and how many of it live, registered
// in the process under the storage object's class id. Its loads answer what the test sets.
struct StorageStats {
    int created = 0;
    int alive = 0;
    HRESULT loadResult = S_OK;
    // Setting this to 2 lets a load report S_OK and still not be the single record the engine
    // asked for.
    ULONG recordsLoaded = 1;
};
// Global because the objects are made inside the factory, out of the tests' hands. Each test that
// registers the factory resets it first, so counts from an earlier test do not carry over.
StorageStats stats;

class CountingStorage final : public ISignatureStorage {
public:
    CountingStorage() {
        ++stats.created;
        ++stats.alive;
    }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_ISignatureStorage) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count_; }
    // The result of the decrement is kept in a local, because count_ no longer exists once the
    // object has deleted itself.
    ULONG Release() override {
        const ULONG left = --count_;
        if (left == 0) {
            --stats.alive;
            delete this;
        }
        return left;
    }
    ULONG Count() const { return count_; }
    // Answers as a real server would: the record array and each record's bytes are separate
    // task-memory blocks, which the receiver frees one by one. The bytes stay unfilled, since the
    // tests look only at their size.
    HRESULT LoadData(AMBRSTGMEDIUM* medium, RAW_SIGNDATA** records, ULONG* count) override {
        EXPECT_EQ(medium->ambr_tymed, 128u);
        EXPECT_EQ(std::u16string(medium->lpszFileName), u"/tmp/one.rec");
        EXPECT_EQ(*count, 1u);
        // A failed load leaves both out parameters as the engine passed them.
        if (FAILED(stats.loadResult))
            return stats.loadResult;
        *count = stats.recordsLoaded;
        *records = static_cast<RAW_SIGNDATA*>(CoTaskMemAlloc(sizeof(RAW_SIGNDATA) * stats.recordsLoaded));
        for (ULONG i = 0; i < stats.recordsLoaded; ++i)
            (*records)[i] = {3, static_cast<BYTE*>(CoTaskMemAlloc(3)), 0};
        return S_OK;
    }
    HRESULT LoadDataSingle(AMBRSTGMEDIUM*, RAW_SIGNDATA**, ULONG) override { return E_NOTIMPL; }
    HRESULT SaveData(AMBRSTGMEDIUM* medium, RAW_SIGNDATA* records, ULONG count) override {
        EXPECT_EQ(medium->ambr_tymed, 128u);
        EXPECT_EQ(count, 1u);
        // The bytes are copied because the record belongs to the caller and need not outlive this
        // call.
        lastSaved.assign(records[0].lpData, records[0].lpData + records[0].dwSize);
        return S_OK;
    }
    // Static, so the test can read the saved bytes after the object that received them is gone.
    static inline std::vector<BYTE> lastSaved;

private:
    // Private, so that the object can end only through Release and cannot be placed on the stack.
    ~CountingStorage() = default;
    // Starts at 1 for the creator. CreateInstance goes 1, 2, 1: new, the caller's reference from
    // QueryInterface, then its own given back.
    std::atomic<ULONG> count_{1};
};

// The factory is a fixture member or a local of the test, so its lifetime is not counted: AddRef
// and Release return fixed numbers, and QueryInterface hands out the pointer without touching a
// count.
class StorageFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* storage = new CountingStorage;
        const HRESULT hr = storage->QueryInterface(riid, object);
        // After a successful query this leaves the caller as sole owner. After a refused interface
        // it drops the last reference and destroys the object, so nothing leaks.
        storage->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Registers the factory as a class object in the process, so the engine's own creation by class id
// yields a CountingStorage without any service module being loaded.
class StorageCache : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        stats = {};
        ASSERT_EQ(CoRegisterClassObject(CLSID_SignatureStorage, &factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
    }
    void TearDown() override {
        // The registration goes first, while the factory it points to still exists. The check
        // after it makes every test of this fixture prove that all storage objects were given
        // back.
        CoRevokeClassObject(cookie);
        EXPECT_EQ(stats.alive, 0);
        ComTest::TearDown();
    }
    StorageFactory factory;
    DWORD cookie = 0;
};

// An engine user that holds the storage for its life, as an inkmark object does.
class StorageUser {
public:
    StorageUser() { EXPECT_EQ(GetSignatureStorage(&storage), S_OK); }
    // Gives the object back through the engine rather than by calling Release on the pointer, so
    // that the cache knows when its last user has gone.
    ~StorageUser() { ReleaseSignatureStorage(); }
    ISignatureStorage* storage = nullptr;
};

// Follows the shared object's reference count as users come and go: 1 for the first, 3 with two
// more, 1 when those leave, and destruction only after the last one.
TEST_F(StorageCache, OneObjectServesEveryUserUntilTheLastGivesItBack) {
    {
        auto first = std::make_unique<StorageUser>();
        auto* object = static_cast<CountingStorage*>(first->storage);
        EXPECT_EQ(object->Count(), 1u);
        {
            StorageUser second;
            StorageUser third;
            EXPECT_EQ(second.storage, first->storage);
            EXPECT_EQ(third.storage, first->storage);
            // Each get adds one reference to the same object, and the cache keeps none of its own:
            // three users, count 3.
            EXPECT_EQ(object->Count(), 3u);
        }
        EXPECT_EQ(object->Count(), 1u);
        // A user that outlives the first keeps the object.
        StorageUser later;
        // The count falls from 2 to 1 here, so the object must survive although the user that
        // caused its creation is gone.
        first.reset();
        EXPECT_EQ(stats.alive, 1);
        EXPECT_EQ(later.storage, object);
    }
    EXPECT_EQ(stats.alive, 0);
    EXPECT_EQ(stats.created, 1);

    // The emptied cache makes a new object on the next get; giving back with nothing held does nothing.
    {
        StorageUser again;
        EXPECT_EQ(stats.created, 2);
    }
    ReleaseSignatureStorage();
    EXPECT_EQ(stats.alive, 0);
}

// Covers loading and saving both with an empty cache and with a storage object already held by
// someone else.
TEST_F(StorageCache, OneRecordFilesTakeTheStorageOnlyAroundTheCall) {
    RAW_SIGNDATA* record = nullptr;
    ASSERT_TRUE(LoadOneRecordFile("/tmp/one.rec", &record));
    EXPECT_EQ(record->dwSize, 3u);
    // The byte block goes first, because its pointer is stored in the record that is freed next.
    CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
    // Nobody held the storage beforehand, so the call had to create the object and also give it
    // back.
    EXPECT_EQ(stats.alive, 0);

    stats.loadResult = STG_E_FILENOTFOUND;
    {
        // With a holder the count goes up for the call and must return to 1 even when the load
        // fails. A missed release would leave 2, and one too many would destroy the holder's
        // object.
        StorageUser holder;
        EXPECT_FALSE(LoadOneRecordFile("/tmp/one.rec", &record));
        EXPECT_EQ(static_cast<CountingStorage*>(holder.storage)->Count(), 1u) << "the cache is as before";
    }
    stats.loadResult = S_OK;
    stats.recordsLoaded = 2;
    EXPECT_FALSE(LoadOneRecordFile("/tmp/one.rec", &record)) << "only exactly one record is a success";

    BYTE bytes[] = {1, 2, 3, 4};
    RAW_SIGNDATA toSave{4, bytes, 0};
    EXPECT_TRUE(SaveOneRecordFile("/tmp/one.rec", &toSave));
    EXPECT_EQ(CountingStorage::lastSaved, (std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_EQ(stats.alive, 0);
}

// Uses the plain COM fixture so that no storage class is registered at first. The failed get must
// not be remembered, or the get after registration would fail as well.
TEST_F(ComTest, StorageThatCannotBeCreatedLeavesTheCacheEmpty) {
    ISignatureStorage* storage = nullptr;
    EXPECT_EQ(GetSignatureStorage(nullptr), E_INVALIDARG);
    EXPECT_EQ(GetSignatureStorage(&storage), REGDB_E_CLASSNOTREG);
    RAW_SIGNDATA* record = nullptr;
    EXPECT_FALSE(LoadOneRecordFile("/tmp/one.rec", &record));
    // Giving back after a failed get must be harmless, as the cache holds nothing.
    ReleaseSignatureStorage();

    StorageFactory factory;
    DWORD cookie = 0;
    stats = {};
    ASSERT_EQ(CoRegisterClassObject(CLSID_SignatureStorage, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(GetSignatureStorage(&storage), S_OK);
    ReleaseSignatureStorage();
    CoRevokeClassObject(cookie);
    EXPECT_EQ(stats.alive, 0);
}

// Goes both ways: bytes into a stream that is then read, and bytes written to an empty stream that
// are then taken out as a record.
TEST(MemoryStreams, RecordBytesRoundTripThroughAStream) {
    const BYTE data[] = {5, 6, 7};
    HGLOBAL block = nullptr;
    IStream* stream = nullptr;
    // With TRUE the stream comes filled with the bytes and positioned at its start, so it can be
    // read at once. With FALSE, further down, it starts empty for writing.
    ASSERT_EQ(BlobToStream(TRUE, data, 3, &block, &stream), S_OK);
    ASSERT_NE(block, nullptr);
    BYTE read[3] = {};
    ULONG got = 0;
    stream->Read(read, 3, &got);
    EXPECT_EQ(std::memcmp(read, data, 3), 0);
    stream->Release();
    // Releasing the stream does not free the memory behind it, so the block is the caller's to
    // free, and only after the stream.
    GlobalFree(block);

    HGLOBAL grown = nullptr;
    ASSERT_EQ(BlobToStream(FALSE, nullptr, 0, &grown, &stream), S_OK);
    stream->Write(data, 3, &got);
    void* copy = nullptr;
    RAW_SIGNDATA record{};
    // The copy is task memory of its own, independent of the stream, and the handle of the block
    // behind the stream comes back through the last argument.
    ASSERT_EQ(StreamToBlob(stream, &copy, &record, &grown), S_OK);
    EXPECT_EQ(record.dwSize, 3u);
    EXPECT_EQ(std::memcmp(copy, data, 3), 0);
    CoTaskMemFree(copy);
    stream->Release();
    GlobalFree(grown);
}

TEST(MemoryStreams, RecordHoldsOnlyTheBytesWrittenNeverTheRestOfItsBlock) {
    // A block larger than what is written: its tail must not reach the record, where a reader would take
    // it for optional fields.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    // A recognisable fill, so that any byte taken from beyond the written part would differ from
    // the data.
    std::memset(GlobalLock(block), 0xEE, 64);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // FALSE keeps the block the test's own when the stream is released. The stream takes its
    // initial size from the block, not from what is written later.
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    const BYTE data[] = {1, 2, 3};
    ULONG written = 0;
    stream->Write(data, 3, &written);
    void* copy = nullptr;
    RAW_SIGNDATA record{};
    HGLOBAL behind = nullptr;
    ASSERT_EQ(StreamToBlob(stream, &copy, &record, &behind), S_OK);
    // The length follows the 3 bytes written, not the 64 of the block.
    EXPECT_EQ(record.dwSize, 3u);
    EXPECT_EQ(std::memcmp(copy, data, 3), 0);
    CoTaskMemFree(copy);
    stream->Release();
    GlobalFree(block);
}

// Zero length and null data are each refused on their own, and a refused call leaves the caller's
// block handle as it was.
TEST(MemoryStreams, EmptyInputIsRefused) {
    HGLOBAL block = nullptr;
    IStream* stream = nullptr;
    const BYTE data[] = {1};
    EXPECT_EQ(BlobToStream(TRUE, data, 0, &block, &stream), E_INVALIDARG);
    EXPECT_EQ(BlobToStream(TRUE, nullptr, 1, &block, &stream), E_INVALIDARG);
    EXPECT_EQ(block, nullptr);

    ASSERT_EQ(BlobToStream(FALSE, nullptr, 0, &block, &stream), S_OK);
    void* copy = reinterpret_cast<void*>(1);
    RAW_SIGNDATA record{};
    // A stream to which nothing was written has no bytes to copy, and this is reported as
    // E_OUTOFMEMORY, not as E_INVALIDARG.
    EXPECT_EQ(StreamToBlob(stream, &copy, &record, &block), E_OUTOFMEMORY);
    stream->Release();
    GlobalFree(block);

    void* memory = reinterpret_cast<void*>(1);
    EXPECT_EQ(AllocTaskMemory(&memory, 0), E_INVALIDARG);
    // The made-up address 1 shows that a refused allocation does not write to the caller's
    // pointer.
    EXPECT_EQ(memory, reinterpret_cast<void*>(1));
    ASSERT_EQ(AllocTaskMemory(&memory, 8), S_OK);
    // Takes the pointer's address so that it can set it to null after freeing.
    FreeTaskMemory(&memory);
    EXPECT_EQ(memory, nullptr);
}

TEST(PartStreams, WritingOpensAnExistingStreamAndReadingNeedsOne) {
    ComPtr<IStorage> storage;
    // With a null name the storage is a temporary file that needs no path.
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    IStream* stream = nullptr;
    // Reading comes first, while the stream does not exist: it must fail without creating one. The
    // next call, for writing, creates it, and the one after that finds it there.
    EXPECT_FALSE(OpenPartStream(storage.get(), "User data", TRUE, &stream));
    ASSERT_TRUE(OpenPartStream(storage.get(), "User data", FALSE, &stream));
    // Structured storage opens a child stream exclusively, so each must be released before the
    // same name is opened again.
    stream->Release();
    ASSERT_TRUE(OpenPartStream(storage.get(), "User data", FALSE, &stream));
    stream->Release();
    ASSERT_TRUE(OpenPartStream(storage.get(), "User data", TRUE, &stream));
    stream->Release();
}

// A certificate list that records what the engine asks of it.
class MockCertificateList : public IEnumCertificate {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The mocks live on the test's stack, so the counts are fixed and Release never deletes.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    MOCK_METHOD(HRESULT, SetTrusted, (), (override));
    MOCK_METHOD(HRESULT, GetData, (RAW_SIGNDATA**, ICertificate*), (override));
    MOCK_METHOD(HRESULT, SetData, (RAW_SIGNDATA*), (override));
    MOCK_METHOD(HRESULT, GetCertificate, (GS_CERT, ICertificate*, ICertificate**), (override));
    MOCK_METHOD(HRESULT, CreateChild, (ICertificate*, ICertificate**), (override));
    MOCK_METHOD(HRESULT, GetCertificateByIndex, (ULONG, ICertificate**), (override));
    MOCK_METHOD(HRESULT, GetCertificatesCount, (ULONG*), (override));
    MOCK_METHOD(HRESULT, Verify, (ISecurity*, LONG, ICertificate**), (override));
    MOCK_METHOD(HRESULT, GetRegEditorCertByList, (ICertificate**), (override));
    MOCK_METHOD(HRESULT, GetRegEditorCertById, (char*, ICertificate**), (override));
    MOCK_METHOD(HRESULT, GetMemMaster, (ICertificate**), (override));
    MOCK_METHOD(HRESULT, AddCertificate, (ICertificate*), (override));
    MOCK_METHOD(HRESULT, RemoveCertByIndex, (ULONG), (override));
    MOCK_METHOD(HRESULT, ClearAll, (), (override));
    MOCK_METHOD(HRESULT, LoadMemMaster, (MASTER_TYPE), (override));
    MOCK_METHOD(HRESULT, ImportX509, (BYTE*, ULONG), (override));
    MOCK_METHOD(HRESULT, GetSysCertByIndex, (ULONG, BYTE**), (override));
    MOCK_METHOD(HRESULT, GetX509BinaryData, (BYTE*, BYTE**, ULONG*), (override));
    MOCK_METHOD(HRESULT, ReleaseSysCert, (BYTE*), (override));
    MOCK_METHOD(HRESULT, IsX509CertList, (LONG*), (override));
    MOCK_METHOD(HRESULT, VerifyGetX509Issuer, (BYTE*, BYTE**), (override));
    MOCK_METHOD(HRESULT, ImportX509FromFile, (LPWSTR, LONG), (override));
};

TEST(CertificateLists, ClearingRemovesFromTheLastAndStopsAtAFailure) {
    MockCertificateList empty;
    EXPECT_CALL(empty, GetCertificatesCount(_)).WillOnce([](ULONG* count) {
        *count = 0;
        return S_OK;
    });
    // The count is unsigned, so taking the last index of an empty list as count minus 1 would wrap
    // round. No removal may be asked for at all.
    EXPECT_CALL(empty, RemoveCertByIndex(_)).Times(0);
    ClearCertificateList(&empty);

    MockCertificateList three;
    // Removals lower this, so the mock reports a shrinking list as a real one would: 3 at first, 2
    // after index 2 is gone.
    ULONG left = 3;
    EXPECT_CALL(three, GetCertificatesCount(_)).WillRepeatedly([&](ULONG* count) {
        *count = left;
        return S_OK;
    });
    ::testing::InSequence order;
    EXPECT_CALL(three, RemoveCertByIndex(2)).WillOnce([&](ULONG) {
        --left;
        return S_OK;
    });
    // This removal fails with two entries left. No call for index 0 is expected, so going on after
    // the failure would fail the test.
    EXPECT_CALL(three, RemoveCertByIndex(1)).WillOnce(Return(E_FAIL));
    ClearCertificateList(&three);
    // A null list is accepted and ignored.
    ClearCertificateList(nullptr);
}

} // namespace

namespace {

// Runs the one-record functions against the real storage server, so actual files are written and
// read.
class OneRecordFiles : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        RegisterServiceModule("AmbrIS.dll");
    }
};

TEST_F(OneRecordFiles, FileHoldsExactlyTheRecordAndReadsBack) {
    const std::string path =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/issuer.prk";
    // Zero bytes at the front and in the middle would cut the record short if it were handled as
    // text anywhere.
    BYTE bytes[] = {0x00, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4};
    RAW_SIGNDATA record{sizeof bytes, bytes, 0};
    ASSERT_TRUE(SaveOneRecordFile(path.c_str(), &record));
    std::ifstream in(path, std::ios::binary);
    // The whole file is compared, so a header, a length prefix or padding added by the storage
    // would show.
    EXPECT_EQ(std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}),
              std::vector<BYTE>(bytes, bytes + sizeof bytes));

    RAW_SIGNDATA* loaded = nullptr;
    ASSERT_TRUE(LoadOneRecordFile(path.c_str(), &loaded));
    EXPECT_EQ(std::vector<BYTE>(loaded->lpData, loaded->lpData + loaded->dwSize),
              std::vector<BYTE>(bytes, bytes + sizeof bytes));
    CoTaskMemFree(loaded->lpData);
    CoTaskMemFree(loaded);

    {
        // A missing file fails and leaves a held storage object as it was.
        ISignatureStorage* held = nullptr;
        ASSERT_EQ(GetSignatureStorage(&held), S_OK);
        EXPECT_FALSE(LoadOneRecordFile((path + ".missing").c_str(), &loaded));
        ISignatureStorage* again = nullptr;
        ASSERT_EQ(GetSignatureStorage(&again), S_OK);
        // The same pointer means the failed load neither released the shared object nor replaced
        // it.
        EXPECT_EQ(again, held);
        // Two gets above, so two releases. The failed load balanced its own use and adds none.
        ReleaseSignatureStorage();
        ReleaseSignatureStorage();
    }
}

} // namespace

namespace {

class CertificateServices : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        RegisterServiceModule("AmbrFields.dll");
        RegisterServiceModule("AmbrCertificates.dll");
    }
    // Uses EXPECT only, because ASSERT cannot be used in a function that returns a value. Without
    // a master the text comes back empty.
    static std::string MasterId(IEnumCertificate* list) {
        ICertificate* master = nullptr; // borrowed from the list
        EXPECT_EQ(list->GetMemMaster(&master), S_OK);
        CString id;
        EXPECT_TRUE(master && GetCertFieldString(master, "Certificate ID", &id));
        return id.str();
    }
};

TEST_F(CertificateServices, NewListsHoldTheSuitesMasterAndSwitchBetweenTheBuiltInOnes) {
    IEnumCertificate* list = nullptr;
    ASSERT_EQ(CreateCertificateList(&list), S_OK);
    // Starts at 9 so that the 0 checked below must have been written by the call.
    ULONG count = 9;
    EXPECT_EQ(list->GetCertificatesCount(&count), S_OK);
    // The master is kept apart from the entries, so a new list has one and still counts 0.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MasterId(list), "Corvane");
    // Each call moves to the other built-in master, so two calls bring back the first.
    ASSERT_TRUE(SwitchBuiltInMaster(list));
    EXPECT_EQ(MasterId(list), "Ambrel");
    ASSERT_TRUE(SwitchBuiltInMaster(list));
    EXPECT_EQ(MasterId(list), "Corvane");

    // Clearing leaves the master.
    ICertificate* master = nullptr;
    ASSERT_EQ(list->GetMemMaster(&master), S_OK);
    ASSERT_EQ(list->AddCertificate(master), S_OK); // the list's master, lent back to it as an entry
    ClearCertificateList(list);
    EXPECT_EQ(list->GetCertificatesCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MasterId(list), "Corvane");

    IUnknown* unknown = list;
    // The helper works on an IUnknown pointer, so only that variable is cleared. The list variable
    // keeps its old value and must not be used after this.
    ReleaseAndClear(&unknown);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_FALSE(SwitchBuiltInMaster(nullptr));
    EXPECT_EQ(CreateCertificateList(nullptr), E_INVALIDARG);
}

TEST_F(CertificateServices, ListWhoseMasterCannotLoadIsNotHandedOut) {
    // Points the master files at a folder that does not exist, so that creating the list succeeds
    // as far as the master and then fails.
    setenv("CORVANE_MASTERS", "/nonexistent/masters", 1);
    IEnumCertificate* list = reinterpret_cast<IEnumCertificate*>(1);
    EXPECT_TRUE(FAILED(CreateCertificateList(&list)));
    // The starting value 1 must be replaced by null, so that a caller cannot use a half-made list.
    EXPECT_EQ(list, nullptr);
    // The environment belongs to the whole process, and later tests need the masters to load
    // again.
    unsetenv("CORVANE_MASTERS");
}

// Goes through the three states of the hash field: absent, present but empty, and present with
// bytes. Only the last counts as signed.
TEST_F(CertificateServices, SignedCertificatesCarryANonEmptyHash) {
    ComPtr<ICertificate> fresh;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Certificate, nullptr, CLSCTX_INPROC_SERVER, IID_ICertificate, fresh.putVoid()),
        S_OK);
    EXPECT_FALSE(IsCertificateSigned(fresh.get()));
    FIELD_MEDIUM empty{};
    MakeBytesField(&empty, nullptr, 0);
    WCHAR name[] = u"Certificate Hash";
    // Adds the field directly with no bytes, so that its mere presence is told apart from a hash.
    ASSERT_EQ(fresh->AddField(name, &empty), S_OK);
    EXPECT_FALSE(IsCertificateSigned(fresh.get()));
    BYTE hash[] = {1, 2};
    ASSERT_TRUE(SetCertFieldBytes(fresh.get(), "Certificate Hash", hash, 2));
    EXPECT_TRUE(IsCertificateSigned(fresh.get()));
    EXPECT_FALSE(IsCertificateSigned(nullptr));
}

} // namespace
