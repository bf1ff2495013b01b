// A small workbook that answers the spreadsheet automation members the embedding server calls, by their
// dispatch numbers: the application's active sheet, its cells, ranges and embedded objects. It stands in
// for a spreadsheet that offers this automation interface; no Linux spreadsheet does.
#pragma once

#include "corvane/com/automation.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

struct SheetCell {
    VARTYPE type = VT_EMPTY; // VT_EMPTY, VT_R8, VT_BSTR or VT_BOOL
    double number = 0;
    bool truth = false;
    std::u16string text;
    std::u16string formula;             // what the cell's Formula answers
    std::u16string format = u"General"; // what its NumberFormat answers
};

// The sheet's size: its last row and column.
inline constexpr LONG kSheetRows = 65536;
inline constexpr LONG kSheetColumns = 256;

struct Workbook {
    bool hasActiveSheet = true;
    std::map<std::pair<LONG, LONG>, SheetCell> cells; // by (row, column), both from 1
    std::set<LONG> hiddenRows, hiddenColumns;
    // The progIDs of the sheet's embedded objects; none for an object the sheet counts but cannot hand out.
    std::vector<std::optional<std::u16string>> objects;
};

// Reads a workbook fixture (UTF-8), one statement a line, its fields separated by TABs; '#' starts a comment:
//   noactive                         the application has no active sheet
//   cell <A1-style ref> n:<number>|s:<text>|b:<0|1> [<formula>]   (\t \n \r \\ escapes)
//   format <A1-style ref> <number format>   (escapes as above; a cell has "General" until given one)
//   hidden row <number>  /  hidden column <letters>
//   object <progID>
//   lostobject                       an object the sheet counts but whose OLEObjects(i) answers nothing
std::optional<Workbook> parseWorkbook(const std::string& text);

// The application object of `workbook` (one reference).
IDispatch* makeSheetApplication(std::shared_ptr<Workbook> workbook);

} // namespace corvane::testing
