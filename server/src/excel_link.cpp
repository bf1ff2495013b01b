// Reading the active sheet through the spreadsheet's automation members, by their dispatch numbers.
#include "excel_link.h"

#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/server/spreadsheet_members.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/message_box.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::ComPtr;
using corvane::Variant;

using namespace corvane::spreadsheet;

// Attaches to a running Excel by late-bound automation and turns cells of its active sheet into
// one UTF-16 text to sign or verify. BuildSignedText leads: it connects, counts the embedded
// objects, takes the used range or the one SetCells stored, and has BuildCellsText write it cell
// by cell. The small helpers turn failed calls into null, 0 or no value, so the methods test
// results instead of error codes. The range methods need an attached m_excel, so ConnectExcel
// comes first.
constexpr UINT kAlert = MB_ICONHAND | MB_SYSTEMMODAL;

Variant number(LONG value) {
    return Variant(value);
}

// Wraps a dispatch as an argument for a call. The added reference matches the release made when a
// VT_DISPATCH variant is cleared. The pointer must not be null, which GetRangeForCells checks
// beforehand.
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
    // Shallow copies in the plain form the call takes. A bare VARIANT frees nothing, so strings
    // and references still belong to arguments alone and are released once.
    std::vector<VARIANT> values;
    for (const auto& argument : arguments)
        values.push_back(*argument.get());
    Variant result;
    if (FAILED(corvane::invokeDispatch(target, member, flags, values, result.get())) ||
        result->vt != VT_DISPATCH || !result->pdispVal)
        return nullptr;
    // result still owns the reference it was given and drops it on return, so the ComPtr is built
    // to hold one of its own.
    return ComPtr<IDispatch>(result->pdispVal);
}

// A member's answer as a long; 0 when there is none.
LONG longOf(IDispatch* target, DISPID member) {
    Variant result, converted;
    // A null target gives 0, so a dispatchOf result can be passed straight in. Rows and columns
    // are numbered from 1, so for them 0 cannot be mistaken for a real answer.
    if (!target || FAILED(corvane::invokeDispatch(target, member, DISPATCH_PROPERTYGET, {}, result.get())) ||
        FAILED(VariantChangeType(converted.get(), result.get(), 0, VT_I4)))
        return 0;
    return converted->lVal;
}

// How a value that is no string becomes text.
enum class Conversion {
    kNone,       // it does not
    kAutomation, // as automation converts it (a boolean as -1 or 0)
    kShown,      // as the sheet shows it (a boolean as TRUE or FALSE), else as automation converts it
};

// The text of a member's answer: a string as it is, anything else converted; nothing when it cannot be.
std::optional<std::u16string> textOf(IDispatch* cell, DISPID member, Conversion conversion) {
    Variant value;
    if (FAILED(corvane::invokeDispatch(cell, member, DISPATCH_PROPERTYGET, {}, value.get())))
        return std::nullopt;
    // Caught before the general conversion below, which would write the boolean as a number.
    if (conversion == Conversion::kShown && value->vt == VT_BOOL)
        return value->boolVal ? u"TRUE" : u"FALSE";
    if (value->vt != VT_BSTR) {
        // An empty cell's value converts to an empty string here, while with kNone it gives
        // nothing. VariantChangeType allows source and target to be the same variant.
        if (conversion == Conversion::kNone ||
            FAILED(VariantChangeType(value.get(), value.get(), 0, VT_BSTR)))
            return std::nullopt;
    }
    // A null BSTR is a valid empty string. The length comes from SysStringLen and not from a
    // terminator, so null characters inside the text are kept.
    return value->bstrVal ? std::u16string(value->bstrVal, SysStringLen(value->bstrVal)) : std::u16string();
}

// Without the characters that frame cells and rows (the earlier form).
std::u16string stripControlChars(const std::u16string& text) {
    // The characters are dropped and nothing takes their place: a, TAB, b becomes ab. The kEarlier
    // form depends on exactly this result to match texts signed in it.
    std::u16string plain;
    for (const char16_t c : text)
        if (c != u'\t' && c != u'\r' && c != u'\n')
            plain += c;
    return plain;
}

// With its backslashes and the characters that frame cells and rows escaped, so that none of them passes
// for a frame or for the mark of a hidden cell.
std::u16string escaped(const std::u16string& text) {
    // The backslash has to be escaped as well. A cell holding a backslash and a t becomes two
    // backslashes and a t, while a cell holding a TAB becomes one backslash and a t, so the two
    // stay apart.
    static constexpr std::pair<char16_t, std::u16string_view> kEscapes[] = {
        {u'\\', u"\\\\"}, {u'\t', u"\\t"}, {u'\r', u"\\r"}, {u'\n', u"\\n"}};
    std::u16string plain;
    for (const char16_t c : text) {
        const auto* escape = std::ranges::find(kEscapes, c, &std::pair<char16_t, std::u16string_view>::first);
        if (escape != std::end(kEscapes))
            plain += escape->second;
        else
            plain += c;
    }
    return plain;
}

// Before each cell of a hidden row or column; no escaped text begins with it.
constexpr std::u16string_view kHiddenMark = u"\\h";

// Whether the whole row or column (`whole`: kEntireRow or kEntireColumn) of `cell` is hidden; what the sheet
// cannot tell is taken as shown.
bool isHidden(IDispatch* cell, DISPID whole) {
    // The property belongs to whole rows and columns, so the cell is first widened to one. A null
    // cell gives a null part, and the chain below stops there with false.
    ComPtr<IDispatch> part = dispatchOf(cell, whole, DISPATCH_PROPERTYGET);
    Variant answer, truth;
    return part &&
           SUCCEEDED(corvane::invokeDispatch(part.get(), kHidden, DISPATCH_PROPERTYGET, {}, answer.get())) &&
           SUCCEEDED(VariantChangeType(truth.get(), answer.get(), 0, VT_BOOL)) && truth->boolVal;
}

} // namespace

WORD SignOptionOrDefault(LONG option) {
    // 1, 2 and 3 pass; 0, 4 and -1 become 1. The range is tested before the value is narrowed to a
    // WORD, so 65538, whose low word is 2, also becomes 1.
    return option >= kSignCellValue && option <= (kSignCellValue | kSignCellFormula) ? WORD(option)
                                                                                     : kSignCellValue;
}

// Gives no result of its own. After a failed first connection nothing is attached, and the caller
// learns of it when the active sheet cannot be reached.
void CExcelLink::ConnectExcel() {
    if (m_firstExcel) {
        // The first connection of the object's life opens and closes an empty dialog, unseen, before the
        // spreadsheet is asked anything.
        CDialog first(DialogTemplate{kFirstConnectionTemplate, "", 0, 0, {}});
        first.Create();
        first.ShowWindow(SW_HIDE);
        first.DestroyWindow();
        // Cleared before the spreadsheet is looked for, so a failed attempt still counts as the
        // first connection and the dialog is not opened again.
        m_firstExcel = FALSE;
    }
    CLSID application{};
    ComPtr<IUnknown> running;
    ComPtr<IDispatch> dispatch;
    // Each step needs the one before it: the class id, the instance registered as running, then
    // its IDispatch. GetActiveObject only finds a running application and never starts one.
    if (FAILED(CLSIDFromProgID(u"Excel.Application.8", &application)) ||
        FAILED(GetActiveObject(application, nullptr, running.put())) || FAILED(running.as(dispatch))) {
        AfxMessageBox("Can't attach dispatch!!!", kAlert);
        return;
    }
    // detach gives up the reference and TRUE makes the driver responsible for releasing it, so it
    // is released once.
    m_excel.AttachDispatch(dispatch.detach(), TRUE);
}

// The counts are set even when FALSE is returned, and an incomplete count does not stop the work
// but is reported in countComplete. The text is cleared only once a range is found; without one it
// keeps what it held.
BOOL CExcelLink::BuildSignedText(std::u16string& text, int& inkmarkObjects, int& allObjects,
                                 BOOL& countComplete, CellTextForm form) {
    ConnectExcel();
    countComplete = CountInkmarkObjects(inkmarkObjects, allObjects);
    // The returned pointer already carries a reference for the caller, so it is taken over without
    // adding another.
    ComPtr<IDispatch> range = ComPtr<IDispatch>::attach(GetRangeToSign());
    if (!range)
        return FALSE;
    text.clear();
    if (!BuildCellsText(range.get(), text, form))
        return FALSE;
    // The position becomes part of the signed text, so the same cells stored from another place on
    // the sheet give a different text.
    if (m_rangeMode) {
        CString description;
        GetRangeDescription(description);
        text += corvane::ansiToWide(description.str());
    }
    return TRUE;
}

// This wording ends up in the signed text, so changing even a space here changes the text of every
// stored range. The column letters come before the row number.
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
    // The active sheet is asked for on each call and not kept, so the range follows whichever
    // sheet is in front at that moment.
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
    // object() uses its pointer at once, so the range is asked for only when both corner cells
    // were found. A missing corner ends in the same message as a missing range.
    if (first && last)
        range =
            dispatchOf(sheet.get(), kRange, DISPATCH_PROPERTYGET, {object(first.get()), object(last.get())});
    if (!range)
        AfxMessageBox("Could not get a selected range !!", kAlert);
    return range.detach();
}

// Works from the first cell and the size. For C5 to D10, offset 0,0 gives row 5 and column 3; 6
// rows and 2 columns lead to offset 5,1, which gives row 10 and column 4. A return of 0 may leave
// some of the four outputs already written.
int CExcelLink::GetRangeBounds(IDispatch* range, LONG& firstRow, LONG& firstColumn, LONG& lastRow,
                               LONG& lastColumn) {
    ComPtr<IDispatch> first = dispatchOf(range, kOffset, DISPATCH_PROPERTYGET, {number(0), number(0)});
    if (!first)
        return 0;
    firstRow = longOf(first.get(), kRow);
    firstColumn = longOf(first.get(), kColumn);
    if (firstRow < 1 || firstColumn < 1)
        return 0;
    // The temporary ComPtr lives to the end of the statement, so the raw pointer stays valid while
    // longOf uses it.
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
    // Switched off first because a failure may leave the stored bounds half written; the used
    // range is then signed and those bounds are not read.
    m_rangeMode = FALSE;
    const int result = GetRangeBounds(range, m_firstRow, m_firstColumn, m_lastRow, m_lastColumn);
    if (result)
        m_rangeMode = TRUE;
    return result;
}

// Appends to text without clearing it. In the kEarlier form with the value option, rows 1, 2 and
// 3, 4 give 1 TAB 2 LF 3 TAB 4 LF. The last row ends in LF too, so a description added later
// starts after a closed row.
BOOL CExcelLink::BuildCellsText(IDispatch* range, std::u16string& text, CellTextForm form) const {
    LONG firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    if (!range || !GetRangeBounds(range, firstRow, firstColumn, lastRow, lastColumn))
        return FALSE;
    ComPtr<IDispatch> sheet = dispatchOf(range, kWorksheet, DISPATCH_PROPERTYGET);
    if (!sheet)
        return FALSE;
    // Cells are addressed on the worksheet, not on the range, because GetRangeBounds gives sheet
    // positions. The same numbers counted from the range's first cell would land elsewhere.
    const auto cellAt = [&](LONG row, LONG column) {
        return dispatchOf(sheet.get(), kCells, DISPATCH_PROPERTYGET, {number(row), number(column)});
    };
    const bool marked = form == CellTextForm::kShown;
    std::vector<bool> hiddenColumns;
    // Each column is asked once, through its cell in the first row, and the answer serves all
    // rows. For kEarlier, marked is false and no call is made.
    for (LONG column = firstColumn; column <= lastColumn; ++column)
        hiddenColumns.push_back(marked && isHidden(cellAt(firstRow, column).get(), kEntireColumn));
    for (LONG row = firstRow; row <= lastRow; ++row) {
        const bool hiddenRow = marked && isHidden(cellAt(row, firstColumn).get(), kEntireRow);
        for (LONG column = firstColumn; column <= lastColumn; ++column) {
            if (column > firstColumn)
                text += u'\t';
            if (hiddenRow || hiddenColumns[size_t(column - firstColumn)])
                text += kHiddenMark;
            // The TAB and the mark are already written at this point, so the frame between cells
            // does not depend on what a cell answers.
            if (ComPtr<IDispatch> cell = cellAt(row, column)) {
                std::u16string cellText;
                GetCellText(cell.get(), cellText, form);
                text += cellText;
            }
        }
        text += u'\n';
    }
    return TRUE;
}

// Gathers the parts in a fixed order and joins them with TABs. With option 3 in the kShown form, a
// cell holding =1/2 and formatted as 0% gives 0.5, then =1/2, then 0%.
void CExcelLink::GetCellText(IDispatch* cell, std::u16string& text, CellTextForm form) const {
    const WORD option = SignOptionOrDefault(m_signOption);
    const bool shown = form == CellTextForm::kShown;
    std::vector<std::u16string> parts;
    // A part that cannot be read becomes an empty string and keeps its place, so the number of
    // parts depends only on the option and the form.
    if (option & kSignCellValue)
        parts.push_back(
            textOf(cell, kValue, shown ? Conversion::kShown : Conversion::kAutomation).value_or(u""));
    if (option & kSignCellFormula)
        parts.push_back(textOf(cell, kFormula, Conversion::kNone).value_or(u""));
    // The format decides what a reader sees of the value: 0.5 as 50% or 0.50, 100 as 100 or 100000.
    if (shown)
        parts.push_back(textOf(cell, kNumberFormat, Conversion::kNone).value_or(u""));
    text.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += u'\t';
        // Each part is escaped before it is joined, so in the kShown form the only bare TABs are
        // the ones added here as separators.
        text += shown ? escaped(parts[i]) : stripControlChars(parts[i]);
    }
}

int CExcelLink::CountInkmarkObjects(int& inkmarkObjects, int& allObjects) {
    // Both counts are set before anything can fail, so the caller never reads stale numbers after
    // an early return.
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
    // The collection is indexed from 1. An object that cannot be fetched turns the result to 0,
    // but the loop goes on; inkmarkObjects is then a lower bound while allObjects keeps the full
    // count.
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IDispatch> embedded = dispatchOf(sheet.get(), kOleObjects, DISPATCH_METHOD, {number(i)});
        if (!embedded) {
            result = 0;
            continue;
        }
        if (textOf(embedded.get(), kProgId, Conversion::kNone) == std::u16string(kInkmarkProgId))
            ++inkmarkObjects;
    }
    return result;
}

CString CExcelLink::ColumnLetters(LONG column) {
    // Subtracting 1 first keeps column 26 in the single-letter group: q is 0 and r is 26, giving
    // Z. Column 27 gives q 1 and r 1, AA; column 256 gives q 9 and r 22, IV. Two letters reach as
    // far as column 702, ZZ.
    const LONG q = (column - 1) / 26;
    const LONG r = column - 26 * q;
    CString letters;
    if (q > 0)
        letters += char('A' + q - 1);
    letters += char('A' + r - 1);
    return letters;
}
