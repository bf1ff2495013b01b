// Reading the active sheet through the spreadsheet's automation members, by their dispatch numbers.
#include "excel_link.h"

#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/server/spreadsheet_members.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/message_box.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::ComPtr;
using corvane::Variant;

using namespace corvane::spreadsheet;

constexpr UINT kAlert = MB_ICONHAND | MB_SYSTEMMODAL;

Variant number(LONG value) {
    return Variant(value);
}

Variant object(IDispatch* dispatch) {
    Variant value;
    value->vt = VT_DISPATCH;
    value->pdispVal = dispatch;
    dispatch->AddRef();
    return value;
}

// A member's answer as a dispatch (one reference), or null.
ComPtr<IDispatch> dispatchOf(IDispatch* target, DISPID member, WORD flags,
                             std::vector<Variant> arguments = {}) {
    if (!target)
        return nullptr;
    std::vector<VARIANT> values;
    for (const auto& argument : arguments)
        values.push_back(*argument.get());
    Variant result;
    if (FAILED(corvane::invokeDispatch(target, member, flags, values, result.get())) ||
        result->vt != VT_DISPATCH || !result->pdispVal)
        return nullptr;
    return ComPtr<IDispatch>(result->pdispVal);
}

// A member's answer as a long; 0 when there is none.
LONG longOf(IDispatch* target, DISPID member) {
    Variant result, converted;
    if (!target || FAILED(corvane::invokeDispatch(target, member, DISPATCH_PROPERTYGET, {}, result.get())) ||
        FAILED(VariantChangeType(converted.get(), result.get(), 0, VT_I4)))
        return 0;
    return converted->lVal;
}

// The text of a value: a string as it is, anything else converted; nothing when it cannot be.
std::optional<std::u16string> textOf(IDispatch* cell, DISPID member, bool convert) {
    Variant value;
    if (FAILED(corvane::invokeDispatch(cell, member, DISPATCH_PROPERTYGET, {}, value.get())))
        return std::nullopt;
    if (value->vt != VT_BSTR) {
        if (!convert || FAILED(VariantChangeType(value.get(), value.get(), 0, VT_BSTR)))
            return std::nullopt;
    }
    return value->bstrVal ? std::u16string(value->bstrVal, SysStringLen(value->bstrVal)) : std::u16string();
}

// Without the characters that frame cells and rows.
std::u16string stripControlChars(const std::u16string& text) {
    std::u16string plain;
    for (const char16_t c : text)
        if (c != u'\t' && c != u'\r' && c != u'\n')
            plain += c;
    return plain;
}

} // namespace

WORD SignOptionOrDefault(LONG option) {
    return option >= kSignCellValue && option <= (kSignCellValue | kSignCellFormula) ? WORD(option)
                                                                                     : kSignCellValue;
}

void CExcelLink::ConnectExcel() {
    if (m_firstExcel) {
        // The first connection of the object's life opens and closes an empty dialog, unseen, before the
        // spreadsheet is asked anything.
        CDialog first(DialogTemplate{kFirstConnectionTemplate, "", 0, 0, {}});
        first.Create();
        first.ShowWindow(SW_HIDE);
        first.DestroyWindow();
        m_firstExcel = FALSE;
    }
    CLSID application{};
    ComPtr<IUnknown> running;
    ComPtr<IDispatch> dispatch;
    if (FAILED(CLSIDFromProgID(u"Excel.Application.8", &application)) ||
        FAILED(GetActiveObject(application, nullptr, running.put())) || FAILED(running.as(dispatch))) {
        AfxMessageBox("Can't attach dispatch!!!", kAlert);
        return;
    }
    m_excel.AttachDispatch(dispatch.detach(), TRUE);
}

BOOL CExcelLink::BuildSignedText(std::u16string& text, int& inkmarkObjects, int& allObjects,
                                 BOOL& countComplete) {
    ConnectExcel();
    countComplete = CountInkmarkObjects(inkmarkObjects, allObjects);
    ComPtr<IDispatch> range = ComPtr<IDispatch>::attach(GetRangeToSign());
    if (!range)
        return FALSE;
    text.clear();
    if (!BuildCellsText(range.get(), text))
        return FALSE;
    if (m_rangeMode) {
        CString description;
        GetRangeDescription(description);
        text += corvane::ansiToWide(description.str());
    }
    return TRUE;
}

void CExcelLink::GetRangeDescription(CString& text) const {
    text = CString();
    if (!m_rangeMode)
        return;
    CString first, last;
    first.Format("%ld", long(m_firstRow));
    last.Format("%ld", long(m_lastRow));
    text = " From cell : " + ColumnLetters(m_firstColumn) + "," + first +
           " To cell : " + ColumnLetters(m_lastColumn) + "," + last;
}

IDispatch* CExcelLink::GetRangeToSign() {
    return m_rangeMode ? GetSelectedRange() : GetUsedRange();
}

IDispatch* CExcelLink::GetUsedRange() {
    ComPtr<IDispatch> sheet = dispatchOf(m_excel.m_lpDispatch, kActiveSheet, DISPATCH_PROPERTYGET);
    if (!sheet) {
        AfxMessageBox("Could not get an active work sheet !!", kAlert);
        return nullptr;
    }
    ComPtr<IDispatch> range = dispatchOf(sheet.get(), kUsedRange, DISPATCH_PROPERTYGET);
    if (!range)
        AfxMessageBox("Could not get a used range !!", kAlert);
    return range.detach();
}

IDispatch* CExcelLink::GetSelectedRange() {
    if (!m_rangeMode)
        return nullptr;
    return GetRangeForCells(m_firstRow, m_firstColumn, m_lastRow, m_lastColumn);
}

IDispatch* CExcelLink::GetRangeForCells(LONG firstRow, LONG firstColumn, LONG lastRow, LONG lastColumn) {
    ComPtr<IDispatch> sheet = dispatchOf(m_excel.m_lpDispatch, kActiveSheet, DISPATCH_PROPERTYGET);
    if (!sheet) {
        AfxMessageBox("Could not get an active work sheet !!", kAlert);
        return nullptr;
    }
    ComPtr<IDispatch> first =
        dispatchOf(sheet.get(), kCells, DISPATCH_PROPERTYGET, {number(firstRow), number(firstColumn)});
    ComPtr<IDispatch> last =
        dispatchOf(sheet.get(), kCells, DISPATCH_PROPERTYGET, {number(lastRow), number(lastColumn)});
    ComPtr<IDispatch> range;
    if (first && last)
        range =
            dispatchOf(sheet.get(), kRange, DISPATCH_PROPERTYGET, {object(first.get()), object(last.get())});
    if (!range)
        AfxMessageBox("Could not get a selected range !!", kAlert);
    return range.detach();
}

int CExcelLink::GetRangeBounds(IDispatch* range, LONG& firstRow, LONG& firstColumn, LONG& lastRow,
                               LONG& lastColumn) {
    ComPtr<IDispatch> first = dispatchOf(range, kOffset, DISPATCH_PROPERTYGET, {number(0), number(0)});
    if (!first)
        return 0;
    firstRow = longOf(first.get(), kRow);
    firstColumn = longOf(first.get(), kColumn);
    if (firstRow < 1 || firstColumn < 1)
        return 0;
    const LONG rows = longOf(dispatchOf(range, kRows, DISPATCH_PROPERTYGET).get(), kCount);
    const LONG columns = longOf(dispatchOf(range, kColumns, DISPATCH_PROPERTYGET).get(), kCount);
    if (rows < 1 || columns < 1)
        return 0;
    ComPtr<IDispatch> last =
        dispatchOf(range, kOffset, DISPATCH_PROPERTYGET, {number(rows - 1), number(columns - 1)});
    if (!last)
        return 0;
    lastRow = longOf(last.get(), kRow);
    lastColumn = longOf(last.get(), kColumn);
    return lastRow >= 1 && lastColumn >= 1 ? 1 : 0;
}

int CExcelLink::SetCells(IDispatch* range) {
    m_rangeMode = FALSE;
    const int result = GetRangeBounds(range, m_firstRow, m_firstColumn, m_lastRow, m_lastColumn);
    if (result)
        m_rangeMode = TRUE;
    return result;
}

BOOL CExcelLink::BuildCellsText(IDispatch* range, std::u16string& text) const {
    LONG firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    if (!range || !GetRangeBounds(range, firstRow, firstColumn, lastRow, lastColumn))
        return FALSE;
    ComPtr<IDispatch> sheet = dispatchOf(range, kWorksheet, DISPATCH_PROPERTYGET);
    if (!sheet)
        return FALSE;
    for (LONG row = firstRow; row <= lastRow; ++row) {
        for (LONG column = firstColumn; column <= lastColumn; ++column) {
            if (column > firstColumn)
                text += u'\t';
            if (ComPtr<IDispatch> cell =
                    dispatchOf(sheet.get(), kCells, DISPATCH_PROPERTYGET, {number(row), number(column)})) {
                std::u16string cellText;
                GetCellText(cell.get(), cellText);
                text += cellText;
            }
        }
        text += u'\n';
    }
    return TRUE;
}

void CExcelLink::GetCellText(IDispatch* cell, std::u16string& text) const {
    const WORD option = SignOptionOrDefault(m_signOption);
    const bool both = (option & kSignCellValue) && (option & kSignCellFormula);
    text.clear();
    if (option & kSignCellValue)
        text += stripControlChars(textOf(cell, kValue, true).value_or(std::u16string()));
    if (both)
        text += u'\t';
    if (option & kSignCellFormula)
        text += stripControlChars(textOf(cell, kFormula, false).value_or(std::u16string()));
}

int CExcelLink::CountInkmarkObjects(int& inkmarkObjects, int& allObjects) {
    inkmarkObjects = allObjects = 0;
    ComPtr<IDispatch> sheet = dispatchOf(m_excel.m_lpDispatch, kActiveSheet, DISPATCH_PROPERTYGET);
    ComPtr<IDispatch> objects = dispatchOf(sheet.get(), kOleObjects, DISPATCH_METHOD);
    if (!objects)
        return 0;
    const LONG count = longOf(objects.get(), kCount);
    if (count < 1)
        return 1;
    allObjects = int(count);
    int result = 1;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IDispatch> embedded = dispatchOf(sheet.get(), kOleObjects, DISPATCH_METHOD, {number(i)});
        if (!embedded) {
            result = 0;
            continue;
        }
        if (textOf(embedded.get(), kProgId, false) == std::u16string(kInkmarkProgId))
            ++inkmarkObjects;
    }
    return result;
}

CString CExcelLink::ColumnLetters(LONG column) {
    const LONG q = (column - 1) / 26;
    const LONG r = column - 26 * q;
    CString letters;
    if (q > 0)
        letters += char('A' + q - 1);
    letters += char('A' + r - 1);
    return letters;
}
