// The spreadsheet's automation members the server calls, by their dispatch numbers ("get" members are
// property reads, the others methods), and the progID its inkmark objects carry.
#pragma once

#include "corvane/com/automation.h"

namespace corvane::spreadsheet {

enum Member : DISPID {
    kActiveSheet = 0x133,         // Application: the active worksheet
    kUsedRange = 0x19C,           // Worksheet: the used range
    kCells = 0xEE,                // Worksheet (row, column): one cell
    kRange = 0xC5,                // Worksheet (first cell, last cell): a range
    kOleObjects = 0x31F,          // Worksheet method: the embedded objects, or (index) one of them
    kOffset = 0xFE,               // Range (rows, columns): the cell that far from the first
    kRow = 0x101,                 // Range: the first row
    kColumn = 0xF0,               // Range: the first column
    kRows = 0x102,                // Range: its rows (a collection)
    kColumns = 0xF1,              // Range: its columns (a collection)
    kWorksheet = 0x15C,           // Range: its worksheet
    kValue = 0x6,                 // Range: a cell's value
    kFormula = 0x105,             // Range: a cell's formula
    kNumberFormat = 0xC1,         // Range: a cell's number format
    kEntireRow = 0xF7,            // Range: the whole rows it lies in
    kEntireColumn = 0xF6,         // Range: the whole columns it lies in
    kHidden = 0x10C,              // Range of whole rows or columns: whether they are hidden
    kCount = 0x76,                // collection: how many
    kProgId = DISPID(0x800105F3), // embedded object: its progID
};

inline constexpr char16_t kInkmarkProgId[] = u"CorvaSrv.Document";

} // namespace corvane::spreadsheet
