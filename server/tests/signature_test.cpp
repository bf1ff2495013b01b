// The server holder's record as older and current objects hold it, and the signing settings a workbook's
// macros leave, each read once.
#include "corvane/base/registry.h"
#include "corvane/engine/settings.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/modal_runner.h"
#include "macro_settings.h"
#include "server_resources.h"
#include "signature.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks the server holder's saved record and its use of registry settings written by macros. The
// record tests pass bytes through an in-memory archive, with the expected bytes built by hand so
// that the layout is pinned independently of Serialize. The settings tests write a macro's key,
// let the holder read it, then check both the holder and that the key is gone. The file tests
// script the dialogs, so the order is always script first, then the call under test.
std::vector<BYTE> store(CSignature& holder) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        holder.Serialize(ar);
        // Closing flushes what the archive still buffers into the file, so Data() below returns
        // the whole record.
        ar.Close();
    }
    return file.Data();
}

void load(CSignature& holder, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    holder.Serialize(ar);
}

// Lays each value out as four bytes, least significant first, so 40 becomes 28 00 00 00 in hex.
std::vector<BYTE> words(std::initializer_list<DWORD> values) {
    std::vector<BYTE> bytes;
    for (DWORD value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(BYTE(value >> shift));
    return bytes;
}

TEST(ServerHolderRecordTest, IsThirtyEightBytesInOrder) {
    CSignature holder;
    holder.m_loaded = TRUE;
    holder.SetState(CSignature::kStateInvalid, FALSE);
    holder.SetRangeMode(TRUE);
    holder.m_firstRow = 2, holder.m_firstColumn = 3, holder.m_lastRow = 40, holder.m_lastColumn = 5;
    holder.SetSignOption(3);
    holder.m_firstSigning = FALSE;
    std::vector<BYTE> expected = words({1, 0, 3, 1, 2, 3, 40, 5});
    // The sign option takes two bytes, not four, so it cannot go through words(). The total is 8 *
    // 4 + 2 + 4 = 38 bytes.
    expected.insert(expected.end(), {3, 0});
    const std::vector<BYTE> tail = words({0});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(store(holder), expected);

    CSignature loaded;
    load(loaded, expected);
    // Storing the loaded holder again compares every field in the record at once, so a value
    // dropped or misplaced on loading shows up here.
    EXPECT_EQ(store(loaded), expected);
}

TEST(ServerHolderRecordTest, OlderAndCutRecordsLoadWithTheirDefaults) {
    struct Case {
        const char* what;
        std::vector<BYTE> record;
        DWORD state;
        BOOL rangeMode;
        LONG lastColumn;
        WORD signOption;
        BOOL firstSigning;
    };
    auto withOption = [](std::vector<BYTE> bytes, std::vector<BYTE> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    // States 1 and 3 survive loading, while stored 2 and 5 come back as 0, so a verified result is
    // not carried over from a file. The range counts only as a whole: {1, 0, 1, 1, 2, 2} stops
    // before the last row, so its range mode of 1 is dropped too, yet its state 1 is kept.
    const Case cases[] = {
        {"the control's first three values only", words({1, 1, 3}), 3, FALSE, 0, 1, FALSE},
        {"cut within the first three", words({1, 1}), 0, FALSE, 0, 1, FALSE},
        {"cut within the range", words({1, 0, 1, 1, 2, 2}), 1, FALSE, 0, 1, FALSE},
        {"range without the sign option", words({1, 0, 1, 1, 2, 2, 9, 4}), 1, TRUE, 4, 1, FALSE},
        {"sign option without the first-signing flag", withOption(words({1, 0, 1, 0, 0, 0, 0, 0}), {2, 0}), 1,
         FALSE, 0, 2, FALSE},
        {"a stored verified state", withOption(words({1, 0, 2, 0, 0, 0, 0, 0}), {3, 0, 1, 0, 0, 0}), 0, FALSE,
         0, 3, TRUE},
        {"a stored verified-in-itself state", words({1, 0, 5}), 0, FALSE, 0, 1, FALSE},
    };
    for (const Case& test : cases) {
        CSignature holder;
        // These values differ from the expected defaults, so a short record passes only if loading
        // resets what it does not supply, rather than leaving 77 or option 2 behind.
        holder.SetRangeMode(TRUE);
        holder.m_lastColumn = 77;
        holder.SetSignOption(2);
        load(holder, test.record);
        EXPECT_EQ(holder.GetState(), test.state) << test.what;
        EXPECT_EQ(holder.m_rangeMode, test.rangeMode) << test.what;
        EXPECT_EQ(holder.m_lastColumn, test.lastColumn) << test.what;
        EXPECT_EQ(holder.GetSignOption(), test.signOption) << test.what;
        EXPECT_EQ(holder.m_firstSigning, test.firstSigning) << test.what;
    }
}

using corvane::testing::writeMacroSetting;

// Opens the key for reading only, which never creates it, so asking does not disturb the result.
bool macroSettingExists(const char* application) {
    HKEY settings = nullptr, key = nullptr;
    EXPECT_TRUE(OpenVbSettingsKey(&settings));
    const bool exists = RegOpenKeyExA(settings, application, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (exists)
        RegCloseKey(key);
    RegCloseKey(settings);
    return exists;
}

// An incomplete selection leaves the range stored before, which "Sign Selected" then signs.
TEST(ServerHolderSettingsTest, ASelectionIsTakenOnlyWhenCompleteAndReadOnce) {
    struct Case {
        const char* firstRow;
        int complete;
        std::vector<LONG> stored;
    };
    // Row "3" gives the complete range {3, 2, 9, 4}. Rows "0" and "-2" are refused, and then none
    // of the other three values is taken either: the holder keeps {5, 1, 6, 1}.
    for (const Case& test :
         {Case{"3", 1, {3, 2, 9, 4}}, Case{"0", 0, {5, 1, 6, 1}}, Case{"-2", 0, {5, 1, 6, 1}}}) {
        CSignature holder;
        holder.m_firstRow = 5, holder.m_firstColumn = 1, holder.m_lastRow = 6, holder.m_lastColumn = 1;
        writeMacroSetting(
            "AmbrSelection", "Range",
            {{"FirstRow", test.firstRow}, {"FirstColumn", "2"}, {"LastRow", "9"}, {"LastColumn", "4"}});
        EXPECT_EQ(holder.ReadSelectionSetting(), test.complete) << test.firstRow;
        EXPECT_EQ(std::vector<LONG>(
                      {holder.m_firstRow, holder.m_firstColumn, holder.m_lastRow, holder.m_lastColumn}),
                  test.stored)
            << test.firstRow;
        // This holds for refused selections as well, so a bad one cannot be met again on the next
        // read.
        EXPECT_FALSE(macroSettingExists("AmbrSelection")) << "the selection is consumed";
        EXPECT_EQ(holder.ReadSelectionSetting(), 0) << "a second read finds nothing";
    }
}

TEST(ServerHolderSettingsTest, AnIncompleteStoredRangeRefusesSelectedSigning) {
    corvane::testing::ScriptedRunner runner;
    RegisterServerResources();
    CSignature holder;
    holder.m_firstRow = 0, holder.m_firstColumn = 2, holder.m_lastRow = 9, holder.m_lastColumn = 4;
    runner.ExpectMessageBox("Can not sign : There is no selected area");
    EXPECT_FALSE(holder.CheckStoredRange(nullptr));
    EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);
    EXPECT_TRUE(runner.Done());

    // Rows count from 1, so this smallest valid row completes the range. No further message box is
    // scripted for this call.
    holder.m_firstRow = 1;
    EXPECT_TRUE(holder.CheckStoredRange(nullptr));
}

TEST(ServerHolderSettingsTest, AMacrosSignOptionBecomesTheHoldersAndTheProductsOnce) {
    // The holder has to exist before the product setting is read, because constructing it is what
    // stores the default of 1.
    CSignature holder;
    short stored = 0;
    ASSERT_TRUE(GetExcelSignOption(&stored));
    EXPECT_EQ(stored, 1) << "a first holder stores the value-only option";

    writeMacroSetting("SigningSetting", "Setting", {{"LastFile", "1"}, {"SignOption", "3"}});
    BOOL lastFile = FALSE;
    // Starts at a value other than the macro's 3, so the check below proves that the option was
    // read.
    short option = 1;
    EXPECT_EQ(holder.ReadSigningSetting(lastFile, option), 1);
    EXPECT_TRUE(lastFile);
    EXPECT_EQ(option, 3);
    EXPECT_FALSE(macroSettingExists("SigningSetting"));

    writeMacroSetting("SigningSetting", "Setting", {{"SignOption", "2"}});
    // Unlike ReadSigningSetting, which hands its results back through its arguments, this call
    // updates the holder's own option and the product setting.
    holder.RefreshSignOption();
    EXPECT_EQ(holder.GetSignOption(), 2);
    ASSERT_TRUE(GetExcelSignOption(&stored));
    EXPECT_EQ(stored, 2);
    holder.RefreshSignOption();
    EXPECT_EQ(holder.GetSignOption(), 2) << "nothing left to read keeps the option";
    EXPECT_EQ(CSignature().GetSignOption(), 2) << "a new holder starts from the product setting";
}

TEST(ServerHolderFileTest, TheInkmarkFileIsPickedUnlessAMacroAskedForTheLastOne) {
    RegisterServerResources();
    // Both blocks below rely on this stored path: the first sees it offered in the chooser, the
    // second has it opened directly.
    CString last("/nowhere/last.dmk");
    ASSERT_TRUE(InkmarkLastPath(&last, TRUE));
    {
        corvane::testing::ScriptedRunner runner;
        runner.ExpectFile([](corvane::ui::FileRequest& request) {
            EXPECT_EQ(request.title, "Open inkmark file");
            EXPECT_EQ(request.filter, "Inkmark Files (*.dmk)|*.dmk");
            EXPECT_EQ(request.initialPath, "/nowhere/last.dmk");
            // Returning false plays a user who cancels, which must leave the holder unloaded.
            return false;
        });
        CSignature holder;
        EXPECT_FALSE(holder.LoadFromFile(nullptr));
        EXPECT_FALSE(holder.m_loaded);
        EXPECT_TRUE(runner.Done());
    }
    {
        // No chooser: the last file is opened at once (here it is gone, which the engine says once).
        writeMacroSetting("SigningSetting", "Setting", {{"LastFile", "1"}, {"SignOption", "3"}});
        corvane::testing::ScriptedRunner runner;
        int messages = 0;
        // The comma expression counts the message and then answers it with IDOK.
        runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest&) { return ++messages, IDOK; });
        CSignature holder;
        EXPECT_FALSE(holder.LoadFromFile(nullptr));
        EXPECT_TRUE(runner.Done());
        // The macro's option is taken and its key consumed even though the file itself could not
        // be loaded.
        EXPECT_EQ(holder.GetSignOption(), 3);
        EXPECT_FALSE(macroSettingExists("SigningSetting"));
    }
}

} // namespace
