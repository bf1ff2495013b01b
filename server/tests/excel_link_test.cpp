// What the server signs of a workbook: the active sheet's cells read by automation and framed, the stored
// range's description, the count of inkmark objects, and the messages when no spreadsheet answers.
#include "active_sheet.h"
#include "corvane/base/registry.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/piped_child.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/sheet_workbook.h"
#include "excel_link.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>

namespace {

using corvane::ComPtr;
using corvane::testing::ScriptedRunner;

class ExcelLinkTest : public corvane::testing::ActiveSheetTest {
protected:
    static std::u16string signedText(CExcelLink& link, BOOL expected = TRUE) {
        std::u16string text;
        int inkmarks = -1, all = -1;
        BOOL complete = FALSE;
        EXPECT_EQ(link.BuildSignedText(text, inkmarks, all, complete), expected);
        return text;
    }
};

TEST(ColumnLettersTest, AreWrittenAsTheSpreadsheetWritesThem) {
    const std::pair<LONG, const char*> cases[] = {{1, "A"},   {26, "Z"},  {27, "AA"},
                                                  {52, "AZ"}, {53, "BA"}, {256, "IV"}};
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(CExcelLink::ColumnLetters(column), letters) << column;
}

// Each cell as the sheet shows it, by the sign option: its value (a boolean as the sheet writes it), formula
// or both, then its number format; its own backslashes, TABs, CRs and LFs escaped; "\h" before each cell of
// a hidden row or column.
TEST_F(ExcelLinkTest, CellsAreSignedAsTheSheetShowsThem) {
    runWorkbook("cell\tA1\ts:ab\ncell\tB1\tb:1\ncell\tC1\ts:not\n"
                "cell\tA2\tn:0.5\t=1/2\nformat\tA2\t0%\ncell\tB2\ts:line\\none\\ttab\\rend\\\\h\n"
                "cell\tA3\ts:no\n"
                "hidden\trow\t3\nhidden\tcolumn\tC\n");
    struct Case {
        WORD option;
        const char16_t* text;
    };
    for (const Case& test : {
             Case{kSignCellValue, u"ab\tGeneral\tTRUE\tGeneral\t\\hnot\tGeneral\n"
                                  u"0.5\t0%\tline\\none\\ttab\\rend\\\\h\tGeneral\t\\h\tGeneral\n"
                                  u"\\hno\tGeneral\t\\h\tGeneral\t\\h\tGeneral\n"},
             Case{kSignCellFormula, u"ab\tGeneral\tTRUE\tGeneral\t\\hnot\tGeneral\n"
                                    u"=1/2\t0%\tline\\none\\ttab\\rend\\\\h\tGeneral\t\\h\tGeneral\n"
                                    u"\\hno\tGeneral\t\\h\tGeneral\t\\h\tGeneral\n"},
             Case{
                 kSignCellValue | kSignCellFormula,
                 u"ab\tab\tGeneral\tTRUE\tTRUE\tGeneral\t\\hnot\tnot\tGeneral\n"
                 u"0.5\t=1/"
                 u"2\t0%\tline\\none\\ttab\\rend\\\\h\tline\\none\\ttab\\rend\\\\h\tGeneral\t\\h\t\tGeneral\n"
                 u"\\hno\tno\tGeneral\t\\h\t\tGeneral\t\\h\t\tGeneral\n"},
         }) {
        CExcelLink link;
        link.m_signOption = test.option;
        EXPECT_EQ(signedText(link), test.text) << "option " << test.option;
    }
}

// The form signed before, built by one call, is that text to the character: cells framed by TAB and LF,
// their own TABs, CRs and LFs dropped, booleans as -1 and 0, neither formats nor hidden rows.
TEST_F(ExcelLinkTest, TheEarlierFormIsTheTextSignedBefore) {
    runWorkbook("cell\tA1\ts:ab\n"
                "cell\tB1\ts:c\n"
                "cell\tA2\tn:3\t=1+2\nformat\tA2\t0.00\n"
                "cell\tB2\ts:line\\none\\ttab\\rend\n"
                "cell\tA3\tb:1\nhidden\trow\t3\n");
    struct Case {
        WORD option;
        const char16_t* text;
    };
    for (const Case& test : {Case{kSignCellValue, u"ab\tc\n3\tlineonetabend\n-1\t\n"},
                             Case{kSignCellFormula, u"ab\tc\n=1+2\tlineonetabend\nTRUE\t\n"},
                             Case{kSignCellValue | kSignCellFormula,
                                  u"ab\tab\tc\tc\n3\t=1+2\tlineonetabend\tlineonetabend\n-1\tTRUE\t\t\n"}}) {
        CExcelLink link;
        link.m_signOption = test.option;
        std::u16string text;
        int inkmarks = -1, all = -1;
        BOOL complete = FALSE;
        EXPECT_TRUE(link.BuildSignedText(text, inkmarks, all, complete, CellTextForm::kEarlier));
        EXPECT_EQ(text, test.text) << "option " << test.option;
    }
}

// Each cell's text reaches the engine as the sheet holds it, whatever its script, from a spreadsheet of this
// process or of another.
TEST_F(ExcelLinkTest, CellsOfAnyScriptAreSignedAsTheyAre) {
    const std::string workbook = std::string(WORKBOOKS_DIR) + "/scripts.txt";
    const std::u16string expected =
        u"Платить Ивану\tGeneral\t支付给张三\tGeneral\nΕλλάδα 😀\tGeneral\t\tGeneral\n";
    {
        std::ifstream in(workbook, std::ios::binary);
        runWorkbook({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        CExcelLink link;
        EXPECT_EQ(signedText(link), expected);
        RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    }
    corvane::testing::PipedChild host({SHEET_HOST_PATH, workbook});
    ASSERT_EQ(host.readLine(), "ready " + std::to_string(host.pid()));
    CExcelLink link;
    EXPECT_EQ(signedText(link), expected);
    link.m_excel.ReleaseDispatch();
    EXPECT_EQ(host.closeAndWait(), 0);
}

TEST_F(ExcelLinkTest, MovingCharactersBetweenCellsChangesTheText) {
    runWorkbook("cell\tA1\ts:ab\ncell\tB1\ts:c\ncell\tA2\ts:d\n");
    CExcelLink link;
    const std::u16string before = signedText(link);
    RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    runWorkbook("cell\tA1\ts:a\ncell\tB1\ts:bc\ncell\tA2\ts:d\n");
    EXPECT_NE(signedText(link), before);
    RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    runWorkbook("cell\tA1\ts:ab\ncell\tB1\ts:cd\n");
    EXPECT_NE(signedText(link), before); // a cell moved up a row
}

TEST_F(ExcelLinkTest, StoredRangeIsDescribedAfterItsCellsAndEmptySheetIsItsFirstCell) {
    runWorkbook("cell\tC5\tn:7\n");
    CExcelLink link;
    link.ConnectExcel();
    ComPtr<IDispatch> range = ComPtr<IDispatch>::attach(link.GetRangeForCells(5, 3, 5, 3));
    ASSERT_TRUE(range);
    EXPECT_EQ(link.SetCells(range.get()), 1);
    EXPECT_EQ(link.m_rangeMode, TRUE);
    EXPECT_EQ(signedText(link), u"7\tGeneral\n From cell : C,5 To cell : C,5");

    ComPtr<IDispatch> wide = ComPtr<IDispatch>::attach(link.GetRangeForCells(3, 2, 10, 4));
    ASSERT_EQ(link.SetCells(wide.get()), 1);
    CString description;
    link.GetRangeDescription(description);
    EXPECT_EQ(description, " From cell : B,3 To cell : D,10");

    RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    runWorkbook("");
    CExcelLink fresh;
    EXPECT_EQ(signedText(fresh), u"\tGeneral\n"); // the used range of an empty sheet is A1
}

TEST_F(ExcelLinkTest, InkmarkObjectsAreCountedAmongTheSheetsObjects) {
    struct Case {
        const char* sheet;
        int inkmarks, all;
        BOOL complete;
    };
    constexpr const char* kInkmark = "object\tCorvaSrv.Document\n";
    const std::string three = std::string(kInkmark) + "object\tForms.CommandButton.1\n" + kInkmark;
    // An object the sheet counts but does not hand out may be an inkmark: the count is not complete.
    const std::string oneLost = std::string(kInkmark) + "lostobject\n" + kInkmark;
    for (const Case& c : {Case{three.c_str(), 2, 3, TRUE}, Case{oneLost.c_str(), 2, 3, FALSE}}) {
        runWorkbook(c.sheet);
        CExcelLink link;
        std::u16string text;
        int inkmarks = -1, all = -1;
        BOOL complete = !c.complete;
        EXPECT_EQ(link.BuildSignedText(text, inkmarks, all, complete), TRUE) << c.sheet;
        EXPECT_EQ(inkmarks, c.inkmarks) << c.sheet;
        EXPECT_EQ(all, c.all) << c.sheet;
        EXPECT_EQ(complete, c.complete) << c.sheet;
        RevokeActiveObject(std::exchange(cookie_, 0), nullptr);
    }
}

TEST_F(ExcelLinkTest, WithoutSpreadsheetOrActiveSheetNoTextIsBuilt) {
    runner_.ExpectMessageBox("Can't attach dispatch!!!")
        .ExpectMessageBox("Could not get an active work sheet !!");
    CExcelLink link;
    signedText(link, FALSE);
    EXPECT_TRUE(runner_.Done());

    runWorkbook("noactive\n");
    runner_.ExpectMessageBox("Could not get an active work sheet !!");
    signedText(link, FALSE);
    EXPECT_TRUE(runner_.Done());
}

// The same reading from a spreadsheet running in a process of its own.
TEST_F(ExcelLinkTest, SpreadsheetOfAnotherProcessIsReadTheSameWay) {
    // The host runs until its input ends.
    corvane::testing::PipedChild host({SHEET_HOST_PATH, std::string(WORKBOOKS_DIR) + "/cell_c5.txt"});
    ASSERT_EQ(host.readLine(), "ready " + std::to_string(host.pid()));

    CExcelLink link;
    link.ConnectExcel();
    ComPtr<IDispatch> range = ComPtr<IDispatch>::attach(link.GetRangeForCells(5, 3, 5, 3));
    ASSERT_TRUE(range);
    ASSERT_EQ(link.SetCells(range.get()), 1);
    std::u16string text;
    int inkmarks = -1, all = -1;
    BOOL complete = FALSE;
    EXPECT_EQ(link.BuildSignedText(text, inkmarks, all, complete), TRUE);
    EXPECT_EQ(text, u"7\tGeneral\n From cell : C,5 To cell : C,5");
    EXPECT_EQ(inkmarks, 2);
    EXPECT_EQ(all, 3);

    range.reset();
    link.m_excel.ReleaseDispatch();
    EXPECT_EQ(host.closeAndWait(), 0);
}

} // namespace
