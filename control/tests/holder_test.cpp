// The holder's core: its record in the document's stored state, its state texts, its identifiers and item
// names, and opening an inkmark file (a failure shown once).
#include "control_fixture.h"
#include "corvane/base/text.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/settings.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/ui/common_dialogs.h"
#include "item_monikers.h"
#include "list_bound_text.h"

#include <optional>
#include <vector>

namespace vexel::testing {
namespace {

// Writes each value as four bytes, lowest byte first, so 3 becomes 03 00 00 00 and 0x5F000000
// becomes 00 00 00 5F. Five values give a record of 20 bytes that can be compared with what the
// holder stores, byte for byte.
std::vector<BYTE> recordOf(std::initializer_list<DWORD> values) {
    std::vector<BYTE> bytes;
    for (DWORD value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(BYTE(value >> shift));
    return bytes;
}

std::vector<BYTE> store(CSignature& holder) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        holder.Serialize(ar);
        // Closing flushes what the archive still buffers into the file; the bytes must not be
        // taken from the file before that.
        ar.Close();
    }
    return file.Data();
}

// The bytes may be fewer than a full record. Nothing here catches an exception, so the tests with
// short records also require Serialize to return normally when the data runs out.
void load(CSignature& holder, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    holder.Serialize(ar);
}

using HolderTest = ControlTest;

TEST_F(HolderTest, TheRecordIsFiveValuesOfWhichTheLastTwoMayBeMissing) {
    CSignature holder;
    EXPECT_EQ(store(holder), recordOf({0, 0, 0, 0, 1}))
        << "loaded, pending sign, state, pending id, first signing";

    // Every value differs from that of a new holder (0, 0, 0, 0, 1), so a field that loading
    // skipped would show up in the checks or in the record stored again below.
    load(holder, recordOf({1, 1, 3, 0x5F000000, 0}));
    EXPECT_TRUE(holder.IsLoaded());
    EXPECT_TRUE(holder.IsSignPending());
    EXPECT_EQ(holder.GetState(), kStateInvalid);
    EXPECT_EQ(holder.Painter().GetStateText(), "INVALID");
    EXPECT_FALSE(holder.IsFirstSigning());
    EXPECT_EQ(store(holder), recordOf({1, 1, 3, 0x5F000000, 0}));

    CSignature older;
    // Twelve bytes end exactly after the state. A new holder has first signing at 1, so reading it
    // as FALSE afterwards proves that loading wrote 0 and did not just leave the field alone.
    load(older, recordOf({1, 0, 1}));
    EXPECT_EQ(older.GetState(), kStateUnsigned);
    EXPECT_EQ(older.TakeFileLoadedFlag(), 0u);
    EXPECT_FALSE(older.IsFirstSigning()) << "a record of three values loads the last two as 0";

    CSignature cut;
    // Eight bytes end before the state. Unlike the three-value record, this one leaves first
    // signing at the 1 of a new holder.
    load(cut, recordOf({1, 1}));
    EXPECT_TRUE(cut.IsLoaded());
    EXPECT_TRUE(cut.IsSignPending());
    EXPECT_EQ(cut.GetState(), kStateNothingKnown);
    EXPECT_TRUE(cut.IsFirstSigning())
        << "a record cut inside the first three keeps what was read, and no more";
}

// A stored "verified" is no verification: only one made in this process counts.
TEST_F(HolderTest, AStoredVerifiedStateLoadsAsNothingKnown) {
    for (DWORD stored : {DWORD(kStateVerified), DWORD(kStateVerifiedInItself)}) {
        CSignature holder;
        load(holder, recordOf({1, 0, stored, 0, 0}));
        EXPECT_EQ(holder.GetState(), kStateNothingKnown) << stored;
        EXPECT_EQ(holder.Painter().GetStateText(), "");
        EXPECT_FALSE(holder.Painter().IsVerified());
    }
}

TEST_F(HolderTest, EachStateShowsItsText) {
    struct Case {
        DWORD state;
        const char* text;
        BOOL verified;
    };
    const Case cases[] = {
        {kStateUnsigned, "Unsigned", FALSE}, {kStateVerified, "VALID", TRUE},
        {kStateInvalid, "INVALID", FALSE},   {kStateVerifiedInItself, "VALID in itself", TRUE},
        {kStateUnused, "", FALSE},           {kStateNothingKnown, "", FALSE},
    };
    // One holder goes through all the cases, so each state has to replace what the one before it
    // left. The order matters: the unused state comes right after a verified one and must clear
    // both the text and the verified flag.
    CSignature holder;
    for (const Case& c : cases) {
        holder.SetState(c.state, TRUE);
        EXPECT_EQ(holder.Painter().GetStateText(), c.text) << c.state;
        EXPECT_EQ(holder.Painter().IsVerified(), c.verified) << c.state;
        EXPECT_TRUE(holder.Painter().IsForced());
    }
    // The loop leaves the painter forced. Setting the same state twice with FALSE must end with
    // the flag cleared; it is read only after the second call.
    holder.SetState(kStateInvalid, FALSE);
    holder.SetState(kStateInvalid, FALSE);
    EXPECT_FALSE(holder.Painter().IsForced());
}

TEST_F(HolderTest, IdentifiersAndItemNames) {
    CSignature holder;
    DWORD last = 1;
    EXPECT_FALSE(holder.GetLastObjectID(&last));
    EXPECT_TRUE(holder.AddObjectID(0x6000000A));
    EXPECT_TRUE(holder.AddObjectID(0x60000001));
    EXPECT_TRUE(holder.AddObjectID(0x6000000A)) << "an identifier already there still answers 1";
    // Three calls but two entries: the repeated 0x6000000A is accepted without being added again.
    EXPECT_EQ(holder.Inkmark().GetSignIdList()->GetCount(), 2);
    EXPECT_TRUE(holder.GetLastObjectID(&last));
    // The last identifier is not the newest entry: 0x60000001 joined the list after 0x6000000A,
    // yet the larger value is the answer.
    EXPECT_EQ(last, 0x6000000Au);
    holder.RemoveAllObjectIDs();
    EXPECT_FALSE(holder.HasObjectIDs());

    // The number is written in upper-case hexadecimal without leading zeros: 26 is 0x1A, which
    // gives "1A".
    EXPECT_EQ(InkmarkItemName(26), "Corva1A");
    EXPECT_EQ(InkmarkItemName(255), "CorvaFF");
    EXPECT_EQ(InkmarkMonikerText("App", "Doc", 0x5F3E2A10), "App.Doc.Corva5F3E2A10");
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateInkmarkItemMoniker("", "", 26, moniker.put()), S_OK);
    LPOLESTR name = nullptr;
    moniker->GetDisplayName(nullptr, nullptr, &name);
    // The leading "!" is the delimiter the item moniker puts before its item text; 26 again ends
    // the name as 1A.
    EXPECT_EQ(std::u16string(name), u"!..Corva1A");
    // GetDisplayName hands over a string from the COM task allocator, which the caller must free,
    // here after the comparison has copied it.
    CoTaskMemFree(name);
}

// The text an inkmark signs carries its list once it relies on an earlier inkmark; a document whose own text
// ends as a list does could stand for another list and is not bound at all.
TEST_F(HolderTest, TheSignedTextCarriesTheListOfEarlierInkmarks) {
    struct Case {
        const char* name;
        std::vector<DWORD> list;
        std::u16string text;
        // No value means that binding was refused, which differs from a text returned unchanged.
        std::optional<std::u16string> bound;
    };
    // A list is the character U+001D followed by eight upper-case hex digits for each identifier.
    // The literal is split because a hex escape takes in every hex digit that follows, so
    // "\x1D6..." would be read as one larger number.
    const std::u16string listed = u"\x1D"
                                  u"6000000160A0000B";
    // A list of one identifier adds nothing to the text, while two add the separator and 16
    // digits, with 60000001 first although 60A0000B was added first. Hence a text ending in the
    // separator and 16 digits, in either case, is refused, whereas one ending in only 8 digits, or
    // with "!" after the digits, passes unchanged.
    const Case cases[] = {
        {"no identifier", {}, u"Платить Ивану", u"Платить Ивану"},
        {"its own only", {0x6000000A}, u"Pay", u"Pay"},
        {"an earlier one", {0x60A0000B, 0x60000001}, u"Pay", u"Pay" + listed},
        {"text ending as a list", {0x6000000A}, u"Pay" + listed, std::nullopt},
        {"lower-case digits",
         {0x6000000A},
         u"Pay\x1D"
         u"6000000160a0000b",
         std::nullopt},
        {"text ending as a list, bound again", {0x60A0000B, 0x60000001}, u"Pay" + listed, std::nullopt},
        {"one identifier's digits",
         {0x6000000A},
         u"Pay\x1D"
         u"60000001",
         u"Pay\x1D"
         u"60000001"},
        {"not only digits",
         {0x6000000A},
         u"Pay\x1D"
         u"6000000160A0000B!",
         u"Pay\x1D"
         u"6000000160A0000B!"},
    };
    for (const Case& c : cases) {
        // A new holder for each case keeps the identifiers of one case out of the next.
        CSignature holder;
        for (const DWORD id : c.list)
            ASSERT_TRUE(holder.AddObjectID(id));
        EXPECT_EQ(ListBoundText(holder.Inkmark(), c.text), c.bound) << c.name;
    }
}

TEST_F(HolderTest, OpeningWithoutANameAsksForTheFile) {
    CSignature holder;
    corvane::testing::ScriptedRunner runner;
    // The answer has to be scripted before the call, because LoadFromFile asks for the file while
    // it runs. Returning false plays a user who cancels.
    runner.ExpectFile([](corvane::ui::FileRequest& request) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.title, "Open inkmark file");
        EXPECT_EQ(request.filter, "Inkmark Files (*.dmk)|*.dmk");
        EXPECT_EQ(request.defaultExt, "dmk");
        return false;
    });
    EXPECT_FALSE(holder.LoadFromFile(nullptr));
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_FALSE(holder.IsSignPending()) << "only a file named by path waits to be signed";
    EXPECT_TRUE(runner.Done());

    // The file picked is opened and remembered: the next choice starts there.
    const std::string sample = CORVANE_INKMARK_SAMPLES "/plain.dmk";
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        // Only these two flags are compared; the mask lets the request carry others.
        EXPECT_EQ(request.flags & (OFN_HIDEREADONLY | OFN_EXPLORER), DWORD(OFN_HIDEREADONLY | OFN_EXPLORER));
        request.chosenPath = sample;
        return true;
    });
    EXPECT_TRUE(holder.LoadFromFile(nullptr));
    EXPECT_TRUE(holder.IsLoaded());
    EXPECT_FALSE(holder.IsSignPending());
    // Opening a file does not verify it, so the inkmark is loaded while its state is still
    // unknown.
    EXPECT_EQ(holder.GetState(), kStateNothingKnown);
    CString remembered;
    ASSERT_TRUE(InkmarkLastPath(&remembered, FALSE));
    EXPECT_EQ(remembered, CString(sample.c_str()));
    runner.ExpectFile([&](corvane::ui::FileRequest& request) {
        EXPECT_EQ(request.initialPath, sample);
        return false;
    });
    // The holder still has the sample loaded from the call before, so this shows that a cancelled
    // choice drops the earlier inkmark too.
    EXPECT_FALSE(holder.LoadFromFile(nullptr));
    EXPECT_FALSE(holder.IsLoaded()) << "a cancel leaves no inkmark loaded";
    EXPECT_TRUE(runner.Done());
}

// A file the engine's trial load refuses has had its message shown there, and one that cannot be read at
// all has not: either way the user reads the failure once.
TEST_F(HolderTest, AFailedOpenIsShownOnce) {
    const std::string broken = std::string(std::getenv("TMPDIR")) + "/broken.dmk";
    {
        // Builds the damaged file from a good one: all records of the sample are loaded, then
        // saved under another name without the last.
        ISignatureStorage* storage = nullptr;
        ASSERT_EQ(GetSignatureStorage(&storage), S_OK);
        std::u16string name = corvane::ansiToWide(CORVANE_INKMARK_SAMPLES "/plain.dmk");
        AMBRSTGMEDIUM medium{};
        medium.ambr_tymed = AMBR_TYMED_DMKFILE;
        medium.lpszFileName = name.data();
        RAW_SIGNDATA* records = nullptr;
        ULONG count = 0;
        ASSERT_EQ(storage->LoadData(&medium, &records, &count), S_OK);
        // With at least two records, the shortened file still holds one, so it differs from an
        // empty file.
        ASSERT_GT(count, 1u);
        name = corvane::ansiToWide(broken);
        // The medium holds only a pointer into the string, and assigning a new name may move its
        // buffer, so the pointer must be set again.
        medium.lpszFileName = name.data();
        EXPECT_EQ(storage->SaveData(&medium, records, count - 1), S_OK) << "the drawing's record left out";
        // The loop runs over the full count, because the record left out of the saved file still
        // has its own data to free. The array itself is a separate block and goes last.
        for (ULONG i = 0; i < count; ++i)
            CoTaskMemFree(records[i].lpData);
        CoTaskMemFree(records);
        ReleaseSignatureStorage();
    }
    // The first path exists but lacks a record; the second names a file that is not there. These
    // are the two ways of failing, and both must end in exactly one message.
    for (const std::string& path : {broken, std::string(std::getenv("TMPDIR")) + "/missing.dmk"}) {
        CSignature holder;
        corvane::testing::ScriptedRunner runner;
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_NE(request.text.find("(File is not readable)"), std::string::npos) << request.text;
            return IDOK;
        });
        EXPECT_FALSE(holder.LoadFromFile(corvane::ansiToWide(path).c_str())) << path;
        EXPECT_TRUE(runner.Done()) << path;
        EXPECT_EQ(runner.MessageBoxes().size(), 1u) << path;
    }
}

TEST_F(HolderTest, TheStoredStateNeedsRoomForTheHoldersRecord) {
    CSignature holder;
    RAW_SIGNDATA record{};
    DWORD index = 0;
    // With room for 0 records the call must fail before it changes anything: the index stays at 0,
    // and no data is left in the record for the caller to free.
    EXPECT_EQ(SaveHolderState(holder, &record, &index, 0, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(record.lpData, nullptr);
}

TEST_F(HolderTest, OnlyAnExcel97WorksheetIsRefused) {
    CSignature holder;
    corvane::testing::ScriptedRunner runner; // nothing shown for another class
    // For a class that is not that worksheet, the check answers FALSE and also leaves the holder's
    // Excel 97 flag unset.
    EXPECT_FALSE(holder.CheckInsertedIntoExcel97(corvane::testing::kPlainDocumentClass));
    EXPECT_FALSE(holder.IsExcel97());
}

} // namespace
} // namespace vexel::testing
