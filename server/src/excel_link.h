// The server inkmark's hold on the workbook it signs: the running spreadsheet application reached by
// automation, the stored cell range and the cell sign option, and the text built from the active sheet's
// cells. Cells are read one by one through automation, never through the clipboard, and framed: TAB between
// the cells of a row, LF after each row; a cell's own backslashes, TABs, CRs and LFs are escaped, so moving
// characters between cells or rows, or across a line break, changes the text. Cell texts stay UTF-16 from
// the sheet to the engine: every character a reader sees is signed as itself.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ole/dispatch_driver.h"

#include <string>

// Bits of the cell sign option.
inline constexpr WORD kSignCellValue = 1;
inline constexpr WORD kSignCellFormula = 2;

// How the cells are written into the signed text.
enum class CellTextForm {
    // As the sheet shows them: each cell's value (booleans as TRUE and FALSE), formula or both by the sign
    // option, then its number format, TAB between them and each escaped; "\h" before each cell of a hidden
    // row or column.
    kShown,
    // The form signed before, kept to tell a workbook signed in it (which must be signed again): the value
    // (booleans as -1 and 0), the formula, or both with TAB between them, without their TABs, CRs and LFs; no
    // number format and no mark.
    kEarlier,
};

// `option` when it is a sign option (1 value, 2 formula, 3 both); any other value, wherever it was read, is
// the value option: no option may leave the cells' content out of what is signed.
WORD SignOptionOrDefault(LONG option);

class CExcelLink {
public:
    // Takes the running "Excel.Application.8" (the previous one stays when none runs: a message says so).
    void ConnectExcel();

    // The text to sign or verify: the cells of the used range, or of the stored range followed by its
    // description; with the counts of inkmark objects and of all embedded objects on the active sheet.
    BOOL BuildSignedText(std::u16string& text, int& inkmarkObjects, int& allObjects, BOOL& countComplete,
                         CellTextForm form = CellTextForm::kShown);
    // " From cell : C,5 To cell : D,10" for the stored range; empty when the used range is signed.
    void GetRangeDescription(CString& text) const;

    // Ranges of the active sheet, each one reference to the caller (null when none; messages say why).
    IDispatch* GetRangeToSign();
    IDispatch* GetUsedRange();
    IDispatch* GetSelectedRange();
    IDispatch* GetRangeForCells(LONG firstRow, LONG firstColumn, LONG lastRow, LONG lastColumn);

    // The range's first and last rows and columns; 1 when all four are at least 1.
    static int GetRangeBounds(IDispatch* range, LONG& firstRow, LONG& firstColumn, LONG& lastRow,
                              LONG& lastColumn);
    // Stores the range's bounds and selects it for signing; the result of GetRangeBounds.
    int SetCells(IDispatch* range);
    // Appends the range's cells, framed; TRUE when the range's worksheet was reached.
    BOOL BuildCellsText(IDispatch* range, std::u16string& text,
                        CellTextForm form = CellTextForm::kShown) const;
    // One cell's text by the sign option, in `form` (without the mark of a hidden cell).
    void GetCellText(IDispatch* cell, std::u16string& text, CellTextForm form = CellTextForm::kShown) const;
    // Counts the active sheet's embedded objects and those of them that are inkmark objects; 1 when every
    // object could be asked.
    int CountInkmarkObjects(int& inkmarkObjects, int& allObjects);

    // Column n (from 1) as the spreadsheet writes it: A ... Z, AA ... IV.
    static CString ColumnLetters(LONG column);

    // The empty dialog the first connection opens and closes.
    static constexpr UINT kFirstConnectionTemplate = 704;

    BOOL m_firstExcel = TRUE; // until the first connection
    BOOL m_rangeMode = FALSE; // 1: the stored range; 0: the active sheet's used range
    LONG m_firstRow = 0, m_firstColumn = 0, m_lastRow = 0, m_lastColumn = 0;
    WORD m_signOption = kSignCellValue;
    COleDispatchDriver m_excel;
};
