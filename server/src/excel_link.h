// The server inkmark's hold on the workbook it signs: the running spreadsheet application reached by
// automation, the stored cell range and the cell sign option, and the text built from the active sheet's
// cells. Cells are read one by one through automation, never through the clipboard, and framed: TAB between
// the cells of a row, LF after each row, so moving characters between cells or rows changes the text. Cell
// texts stay UTF-16 from the sheet to the engine: every character a reader sees is signed as itself.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ole/dispatch_driver.h"

#include <string>

// Bits of the cell sign option.
inline constexpr WORD kSignCellValue = 1;
inline constexpr WORD kSignCellFormula = 2;

// `option` when it is a sign option (1 value, 2 formula, 3 both); any other value, wherever it was read, is
// the value option: no option may leave the cells' content out of what is signed.
WORD SignOptionOrDefault(LONG option);

class CExcelLink {
public:
    // Takes the running "Excel.Application.8" (the previous one stays when none runs: a message says so).
    void ConnectExcel();

    // The text to sign or verify: the cells of the used range, or of the stored range followed by its
    // description; with the counts of inkmark objects and of all embedded objects on the active sheet.
    BOOL BuildSignedText(std::u16string& text, int& inkmarkObjects, int& allObjects, BOOL& countComplete);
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
    BOOL BuildCellsText(IDispatch* range, std::u16string& text) const;
    // One cell's text by the sign option (value; formula; or value TAB formula), without TAB, CR and LF.
    void GetCellText(IDispatch* cell, std::u16string& text) const;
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
