// The server document as a workbook and its macros meet it: the stored cell range taken only from a
// range object and handed back, the state asked and the unsigned state set, the display mode, and the
// object's stored state.
#include "active_sheet.h"
#include "corvane/com/storage.h"
#include "corvane/engine/service_objects.h"
#include "registration.h"
#include "server_resources.h"
#include "signing_sheet.h"
#include "vexel_srv_doc.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using corvane::ComPtr;
using corvane::Variant;

// The fixture reaches the document in two ways: through automation_, as a macro would, and through
// document_, to look at the holder behind it. A test changes one side and checks the other. Only
// automation_ owns a reference; document_ is a plain pointer that is valid just as long as that
// reference is held. Further documents that a test creates itself have no outside reference and
// are deleted directly.
class ServerDocumentTest : public corvane::testing::ActiveSheetTest {
protected:
    void SetUp() override {
        ActiveSheetTest::SetUp();
        RegisterServerResources();
        document_ = new CVexelSrvDoc;
        // With this flag the document deletes itself on closing, so no test may delete document_.
        document_->m_bAutoDelete = TRUE;
        ASSERT_EQ(document_->ExternalQueryInterface(IID_IVexelSrv, automation_.putVoid()), S_OK);
    }
    // The document goes first, while what the base fixture set up is still there.
    void TearDown() override {
        automation_.reset(); // the last reference closes the document
        ActiveSheetTest::TearDown();
    }

    // Calls member `id` with `arguments` (in their natural order); the result.
    Variant call(DISPID id, std::vector<VARIANT> arguments = {}, WORD flags = DISPATCH_METHOD) {
        // DISPPARAMS takes its arguments last first, so {a, b} is passed as {b, a}. The copies are
        // shallow: no reference is added to an object in a VARIANT, and the caller must keep it
        // alive during the call.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        Variant result;
        EXPECT_EQ(automation_->Invoke(id, GUID_NULL, 0, flags, &params, result.get(), nullptr, nullptr), S_OK)
            << "member " << id;
        return result;
    }
    // Automation's true is VARIANT_TRUE, which is -1 and not 1. A result of another type, such as
    // an empty one, counts as not true.
    static bool isTrue(const Variant& value) {
        return value->vt == VT_BOOL && value->boolVal == VARIANT_TRUE;
    }

    CVexelSrvDoc* document_ = nullptr;
    ComPtr<IDispatch> automation_;
};

// Invoke finds a member by its number alone, so these must agree with the numbers the server's
// dispatch map gives its members.
constexpr DISPID kIsVer = 1, kIsSelected = 2, kObjectID = 3, kSetSelectedCells = 4, kSetCells = 5,
                 kGetSelectedCells = 6, kGetObjectCells = 7, kSetUnsignedState = 9;

TEST_F(ServerDocumentTest, OnlyARangeObjectSetsTheCellsAndComesBack) {
    runWorkbook("cell\tC5\tn:7\n");
    CSignature& holder = document_->GetHolder();
    holder.ConnectExcel();
    // The order is first row, first column, last row, last column, so 3, 2, 10, 4 is B3:D10. The
    // holder must be connected to the workbook before it can make a range, and attach takes over
    // the returned reference without adding one.
    ComPtr<IDispatch> range = ComPtr<IDispatch>::attach(holder.GetRangeForCells(3, 2, 10, 4));
    ASSERT_TRUE(range);

    VARIANT number{};
    number.vt = VT_I4;
    number.lVal = 5;
    EXPECT_FALSE(isTrue(call(kSetSelectedCells, {number}))) << "a number is no range";
    EXPECT_FALSE(isTrue(call(kIsSelected)));
    // With no cells stored the two getters differ: this one returns an empty value, while
    // kGetObjectCells returns an object value whose pointer is null.
    EXPECT_EQ(call(kGetSelectedCells)->vt, VT_EMPTY);
    const Variant none = call(kGetObjectCells);
    EXPECT_EQ(none->vt, VT_DISPATCH);
    EXPECT_EQ(none->pdispVal, nullptr);

    VARIANT object{};
    object.vt = VT_DISPATCH;
    // The pointer is lent: range keeps the reference, so this VARIANT must not be cleared.
    object.pdispVal = range.get();
    EXPECT_TRUE(isTrue(call(kSetSelectedCells, {object})));
    EXPECT_TRUE(isTrue(call(kIsSelected)));
    EXPECT_EQ(holder.m_firstRow, 3);
    EXPECT_EQ(holder.m_lastColumn, 4);
    for (DISPID id : {kGetSelectedCells, kGetObjectCells}) {
        const Variant back = call(id);
        ASSERT_EQ(back->vt, VT_DISPATCH) << id;
        ASSERT_NE(back->pdispVal, nullptr) << id;
        LONG firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
        // The bounds are compared and not the pointers, since the same cells may come back as
        // another object.
        EXPECT_EQ(CExcelLink::GetRangeBounds(back->pdispVal, firstRow, firstColumn, lastRow, lastColumn), 1);
        EXPECT_EQ(std::vector<LONG>({firstRow, firstColumn, lastRow, lastColumn}),
                  std::vector<LONG>({3, 2, 10, 4}));
    }

    // The single cell C5 replaces the earlier range, so the last row goes from 10 to 5.
    ComPtr<IDispatch> cell = ComPtr<IDispatch>::attach(holder.GetRangeForCells(5, 3, 5, 3));
    object.pdispVal = cell.get();
    EXPECT_TRUE(isTrue(call(kSetCells, {object})));
    EXPECT_EQ(holder.m_lastRow, 5);
    EXPECT_TRUE(runner_.Done());
}

TEST_F(ServerDocumentTest, TheStateIsAskedAndAPutChangesNothing) {
    CSignature& holder = document_->GetHolder();
    EXPECT_FALSE(isTrue(call(kIsVer, {}, DISPATCH_PROPERTYGET)));
    holder.SetState(CSignature::kStateVerified, FALSE);
    EXPECT_TRUE(isTrue(call(kIsVer, {}, DISPATCH_PROPERTYGET)));
    EXPECT_TRUE(document_->IsModified()) << "a new state marks the object modified";

    VARIANT no{};
    no.vt = VT_BOOL;
    no.boolVal = VARIANT_FALSE;
    // A property put must name its value with DISPID_PROPERTYPUT, hence one argument and one named
    // argument.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&no, &put, 1, 1};
    // The put is answered with S_OK although it is ignored, so a macro that assigns the property
    // gets no error.
    EXPECT_EQ(
        automation_->Invoke(kIsVer, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(holder.GetState(), CSignature::kStateVerified);

    EXPECT_EQ(call(kObjectID, {}, DISPATCH_PROPERTYGET)->lVal, 0) << "no identifiers yet";
    ASSERT_TRUE(holder.AddObjectID(41));
    ASSERT_TRUE(holder.AddObjectID(42));
    // The identifier added last is returned, 42 and not 41.
    EXPECT_EQ(call(kObjectID, {}, DISPATCH_PROPERTYGET)->lVal, 42);

    call(kSetUnsignedState);
    EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);
    EXPECT_FALSE(holder.m_askBeforeSigning) << "the next verify request signs without asking";
}

TEST_F(ServerDocumentTest, TheDisplayModeIsKeptForTheUserUnlessTheInkmarkImposesIt) {
    EXPECT_EQ(document_->GetDisplayMode(), 2) << "nothing stored shows both";
    EXPECT_EQ(document_->ExchangeDisplayMode(FALSE), 0);
    document_->SetDisplayMode(1);
    EXPECT_EQ(document_->ExchangeDisplayMode(TRUE), 1);

    CVexelSrvDoc* next = new CVexelSrvDoc;
    EXPECT_EQ(next->GetDisplayMode(), 1) << "a new object shows as the user chose last";
    // Show option 1 in the inkmark makes the mode 3, whatever the user chose. Setting 0 below
    // changes neither that 3 nor the stored 1.
    next->GetHolder().m_inkmark.GetSigShow()->SetShowOption(1);
    EXPECT_EQ(next->GetDisplayMode(), 3);
    next->SetDisplayMode(0);
    EXPECT_EQ(next->ExchangeDisplayMode(TRUE), 1);
    EXPECT_EQ(next->GetDisplayMode(), 3);
    delete next;
    EXPECT_EQ(document_->ExchangeDisplayMode(FALSE), 1);
    EXPECT_EQ(document_->GetDisplayMode(), 1) << "an imposed mode is not stored";
}

// The sizes of the records an object's storage holds, as the engine's storage object reads them.
std::vector<DWORD> storedRecordSizes(IStorage* storage) {
    ISignatureStorage* signatureStorage = nullptr;
    // On failure the list is empty, which no caller accepts as a result.
    if (FAILED(GetSignatureStorage(&signatureStorage))) {
        ADD_FAILURE() << "no signature storage";
        return {};
    }
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_ISTORAGE;
    medium.pstg = storage;
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    EXPECT_EQ(signatureStorage->LoadData(&medium, &records, &count), S_OK);
    std::vector<DWORD> sizes;
    for (ULONG i = 0; i < count; ++i) {
        sizes.push_back(records[i].dwSize);
        // Each record's data is a separate allocation and must be freed before the array that
        // holds the pointers.
        CoTaskMemFree(records[i].lpData);
    }
    CoTaskMemFree(records);
    ReleaseSignatureStorage();
    return sizes;
}

TEST_F(ServerDocumentTest, AnObjectWithoutAnInkmarkStoresItsOwnRecordAloneAndReadsItBack) {
    for (const char* service : {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"})
        corvane::services::testing::registerModule(std::string(CORVANE_SERVICES_DIR) + "/" + service);
    CVexelSrvDoc* saved = new CVexelSrvDoc;
    CSignature& holder = saved->GetHolder();
    holder.SetRangeMode(TRUE);
    // This is A2:C8. The four numbers all differ, so bounds swapped in saving or loading would
    // show.
    holder.m_firstRow = 2, holder.m_firstColumn = 1, holder.m_lastRow = 8, holder.m_lastColumn = 3;
    holder.SetSignOption(3);
    holder.SetState(CSignature::kStateUnsigned, FALSE);

    ComPtr<IStorage> storage;
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    ASSERT_EQ(saved->SaveStoredState(storage.get()), S_OK);
    // The writer is gone before the reading starts, so the values checked below can only come from
    // the storage.
    delete saved;

    // The 38 bytes are eight DWORDs, the two-byte sign option and four more bytes: 32 + 2 + 4.
    EXPECT_EQ(storedRecordSizes(storage.get()), std::vector<DWORD>{38u})
        << "without an inkmark, the holder's record alone";

    std::unique_ptr<CVexelSrvDoc> reader(new CVexelSrvDoc);
    CSignature& loaded = reader->GetHolder();
    ASSERT_EQ(reader->LoadStoredState(storage.get()), S_OK);
    EXPECT_EQ(loaded.GetState(), CSignature::kStateUnsigned);
    EXPECT_TRUE(loaded.m_rangeMode);
    EXPECT_EQ(
        std::vector<LONG>({loaded.m_firstRow, loaded.m_firstColumn, loaded.m_lastRow, loaded.m_lastColumn}),
        std::vector<LONG>({2, 1, 8, 3}));
    EXPECT_EQ(loaded.GetSignOption(), 3);
    EXPECT_TRUE(loaded.IsFirstSigning());
}

// A freshly inserted object that was given its inkmark stores the holder's record and the inkmark's nine;
// the workbook's inkmark identifiers add one. Read back, it is the same unsigned object, still to be signed.
class StoredObjectTest : public corvane::testing::SigningSheetTest {};

TEST_F(StoredObjectTest, AnObjectWithItsInkmarkStoresTenRecordsAndOneForTheIdentifiers) {
    for (const bool identifiers : {false, true}) {
        auto saved = std::make_unique<CVexelSrvDoc>();
        ASSERT_TRUE(saved->GetHolder().LoadFromFile(InkmarkPath().c_str()));
        ASSERT_FALSE(saved->GetHolder().IsX509Signer());
        if (identifiers)
            saved->GetHolder().AddObjectID(0x5A5A5A5A);
        ComPtr<IStorage> storage;
        ASSERT_EQ(
            StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
            S_OK);
        ASSERT_EQ(saved->SaveStoredState(storage.get()), S_OK);
        const std::vector<DWORD> sizes = storedRecordSizes(storage.get());
        EXPECT_EQ(sizes.size(), identifiers ? 11u : 10u);
        // This stops the test before sizes[0] would be read from an empty list.
        ASSERT_FALSE(sizes.empty());
        // The holder's record comes first and keeps its size when the inkmark's records follow.
        EXPECT_EQ(sizes[0], 38u);

        auto reader = std::make_unique<CVexelSrvDoc>();
        ASSERT_EQ(reader->LoadStoredState(storage.get()), S_OK);
        CSignature& loaded = reader->GetHolder();
        EXPECT_TRUE(loaded.m_loaded);
        EXPECT_TRUE(loaded.m_pendingSign);
        EXPECT_EQ(loaded.GetState(), CSignature::kStateUnsigned);
        DWORD id = 0;
        // Without identifiers the call returns FALSE and there is no last one to read; the
        // automation property reports the same case as 0.
        EXPECT_EQ(loaded.GetLastObjectID(&id), identifiers ? TRUE : FALSE);
    }
}

} // namespace
