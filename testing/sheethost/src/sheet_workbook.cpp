// The workbook's automation objects: application, worksheet, range, count and embedded object.
#include "corvane/testing/sheet_workbook.h"

#include "corvane/base/text.h"
#include "corvane/com/object.h"
#include "corvane/server/spreadsheet_members.h"

#include <algorithm>
#include <sstream>

namespace corvane::testing {

namespace {

using namespace corvane::spreadsheet;

// Asked of a range handed back to learn that it is one of this workbook's.
constexpr IID kOwnRange{0x2C6D9A10, 0x41B7, 0x4E0C, {0x8A, 0x3F, 0x61, 0x0E, 0x92, 0x55, 0x17, 0xC4}};

// An automation object that answers its members from `answer`, arguments in their natural order.
class SheetObject : public ComObject<IDispatch> {
public:
    // No type information is offered and names are not resolved, so a caller has to know the
    // dispatch numbers beforehand.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        std::vector<const VARIANT*> arguments;
        // Automation passes arguments last first: Offset(2, 3) arrives with 3 in rgvarg[0] and 2
        // in rgvarg[1]. Walking down from cArgs restores the written order, so arguments[0] is 2.
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            arguments.push_back(&params->rgvarg[i - 1]);
        // Starts as VT_EMPTY, so a member that succeeds without setting it answers an empty value.
        VARIANT answer;
        VariantInit(&answer);
        const HRESULT hr = this->answer(member, arguments, answer);
        // The plain copy hands the string or reference in the answer over to the caller, so it is
        // not cleared here. A caller that wants no result, or a failure, leaves it with this
        // method, which must free it.
        if (result && SUCCEEDED(hr))
            *result = answer;
        else
            VariantClear(&answer);
        return hr;
    }

protected:
    virtual HRESULT answer(DISPID member, const std::vector<const VARIANT*>& arguments, VARIANT& result) = 0;

    // Takes whatever VariantChangeType can turn into a VT_I4, so a double such as 3.0 serves as an
    // index too. A value that cannot be converted gives nullopt, and a VT_I4 holds nothing to
    // free.
    static std::optional<LONG> number(const VARIANT* value) {
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, value, 0, VT_I4)))
            return std::nullopt;
        return converted.lVal;
    }
    // Takes over the caller's reference to the object; it passes on to whoever receives the
    // result. A null object means that make produced none.
    static HRESULT give(VARIANT& result, IDispatch* object) {
        if (!object)
            return E_OUTOFMEMORY;
        result.vt = VT_DISPATCH;
        result.pdispVal = object;
        return S_OK;
    }
    static HRESULT give(VARIANT& result, LONG value) {
        result.vt = VT_I4;
        result.lVal = value;
        return S_OK;
    }
};

// The pointer starts null, so that give can tell a creation that produced nothing and answer
// E_OUTOFMEMORY.
template <class T, class... Args> IDispatch* make(Args&&... args) {
    IDispatch* object = nullptr;
    createObject<T>(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object), std::forward<Args>(args)...);
    return object;
}

// The collection answered for Rows, Columns and OLEObjects without an index. It knows only its
// size, fixed when it was made.
class Count final : public SheetObject {
public:
    explicit Count(LONG count) : count_(count) {}

private:
    HRESULT answer(DISPID member, const std::vector<const VARIANT*>&, VARIANT& result) override {
        return member == kCount ? give(result, count_) : DISP_E_MEMBERNOTFOUND;
    }
    LONG count_;
};

// Keeps its own copy of the progID and so does not depend on the workbook afterwards.
class EmbeddedObject final : public SheetObject {
public:
    explicit EmbeddedObject(std::u16string progId) : progId_(std::move(progId)) {}

private:
    HRESULT answer(DISPID member, const std::vector<const VARIANT*>&, VARIANT& result) override {
        if (member != kProgId)
            return DISP_E_MEMBERNOTFOUND;
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocString(progId_.c_str());
        return S_OK;
    }
    std::u16string progId_;
};

// Worksheet makes Ranges and Range looks into its Worksheet, so Worksheet::answer is defined only
// after both classes are complete.
class Range;

class Worksheet final : public SheetObject {
public:
    explicit Worksheet(std::shared_ptr<Workbook> workbook) : workbook_(std::move(workbook)) {}
    const Workbook& workbook() const { return *workbook_; }

private:
    HRESULT answer(DISPID member, const std::vector<const VARIANT*>& arguments, VARIANT& result) override;
    std::shared_ptr<Workbook> workbook_;
};

// A block of cells given by its first and last row and column, both included and counted from 1.
// It stores no cell contents: each question goes through the sheet to the shared workbook.
class Range final : public SheetObject {
public:
    Range(IDispatch* sheet, LONG firstRow, LONG firstColumn, LONG lastRow, LONG lastColumn)
        : sheet_(sheet), firstRow_(firstRow), firstColumn_(firstColumn), lastRow_(lastRow),
          lastColumn_(lastColumn) {}

    LONG firstRow() const { return firstRow_; }
    LONG firstColumn() const { return firstColumn_; }

protected:
    HRESULT queryOther(REFIID riid, void** object) override {
        // Worksheet's Range member uses this private interface to get from an IDispatch pointer
        // back to the Range behind it. The pointer stored is a Range pointer, and the void pointer
        // has to be cast back to just that type.
        if (riid != kOwnRange)
            return SheetObject::queryOther(riid, object);
        *object = this; // not counted: only looked at while the caller holds the range
        return S_OK;
    }

private:
    HRESULT answer(DISPID member, const std::vector<const VARIANT*>& arguments, VARIANT& result) override {
        switch (member) {
        // Answers a single cell counted from the top left corner, whatever the size of this range:
        // from C5, Offset(2, -1) is row 7, column 2, which is B7.
        case kOffset: {
            const auto rows = arguments.size() == 2 ? number(arguments[0]) : std::nullopt;
            // Converted only when the row offset was valid, so testing the columns alone covers a
            // wrong argument count and both conversions.
            const auto columns = rows ? number(arguments[1]) : std::nullopt;
            if (!columns)
                return DISP_E_TYPEMISMATCH;
            const LONG row = firstRow_ + *rows, column = firstColumn_ + *columns;
            return give(result, make<Range>(sheet_.get(), row, column, row, column));
        }
        case kRow:
            return give(result, firstRow_);
        case kColumn:
            return give(result, firstColumn_);
        case kRows:
            // Both ends belong to the range, hence the one added: rows 3 to 5 count 3.
            return give(result, make<Count>(lastRow_ - firstRow_ + 1));
        case kColumns:
            return give(result, make<Count>(lastColumn_ - firstColumn_ + 1));
        case kWorksheet:
            // give passes a reference on to the caller, while sheet_ keeps its own; without this
            // one the caller's Release would take the range's.
            sheet_->AddRef();
            return give(result, sheet_.get());
        case kEntireRow:
            // Widened to all 256 columns, which is the shape by which hidden recognizes whole
            // rows; EntireColumn does the same with all rows. A caller therefore asks a cell for
            // its EntireRow first and that for Hidden.
            return give(result, make<Range>(sheet_.get(), firstRow_, 1, lastRow_, kSheetColumns));
        case kEntireColumn:
            return give(result, make<Range>(sheet_.get(), 1, firstColumn_, kSheetRows, lastColumn_));
        case kHidden:
            return hidden(result);
        case kValue:
        case kFormula:
        case kNumberFormat:
            return cell(member, result);
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // The cast holds because ranges are only made by a Worksheet passing itself, or by another
    // Range passing on its sheet.
    const Workbook& workbook() const { return static_cast<Worksheet*>(sheet_.get())->workbook(); }

    // Whether whole rows or whole columns are all hidden; other ranges cannot tell.
    HRESULT hidden(VARIANT& result) const {
        // One visible row or column is enough for false: with rows 3 and 4 hidden, rows 3 to 4
        // answer true and rows 3 to 5 false.
        const auto allIn = [](const std::set<LONG>& hidden, LONG first, LONG last) {
            for (LONG i = first; i <= last; ++i)
                if (!hidden.contains(i))
                    return false;
            return true;
        };
        bool all;
        // Tested before the columns, so a range over the whole sheet is judged by its rows.
        if (firstColumn_ == 1 && lastColumn_ == kSheetColumns)
            all = allIn(workbook().hiddenRows, firstRow_, lastRow_);
        else if (firstRow_ == 1 && lastRow_ == kSheetRows)
            all = allIn(workbook().hiddenColumns, firstColumn_, lastColumn_);
        else
            return DISP_E_TYPEMISMATCH;
        result.vt = VT_BOOL;
        // Automation's true is -1, not 1, so a C++ bool must not be stored directly.
        result.boolVal = all ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // One cell's value, formula or number format; a range of several cells answers none of them here.
    HRESULT cell(DISPID member, VARIANT& result) const {
        if (firstRow_ != lastRow_ || firstColumn_ != lastColumn_)
            return DISP_E_TYPEMISMATCH;
        const auto& cells = workbook().cells;
        const auto found = cells.find({firstRow_, firstColumn_});
        // Stands in for a cell the fixture does not mention: no value, an empty formula and the
        // format "General". It is a named local because the reference below may refer to it until
        // the end of the method.
        const SheetCell empty;
        const SheetCell& cell = found == cells.end() ? empty : found->second;
        // Formula and number format are strings for every type of cell, an empty one included.
        if (member == kFormula || member == kNumberFormat) {
            result.vt = VT_BSTR;
            result.bstrVal = SysAllocString((member == kFormula ? cell.formula : cell.format).c_str());
            return S_OK;
        }
        // The type selects which member of the variant is valid. For VT_EMPTY none is set, and the
        // cell's value is empty.
        result.vt = cell.type;
        if (cell.type == VT_R8)
            result.dblVal = cell.number;
        else if (cell.type == VT_BOOL)
            result.boolVal = cell.truth ? VARIANT_TRUE : VARIANT_FALSE;
        else if (cell.type == VT_BSTR)
            result.bstrVal = SysAllocString(cell.text.c_str());
        return S_OK;
    }

    ComPtr<IDispatch> sheet_;
    LONG firstRow_, firstColumn_, lastRow_, lastColumn_;
};

HRESULT Worksheet::answer(DISPID member, const std::vector<const VARIANT*>& arguments, VARIANT& result) {
    switch (member) {
    case kUsedRange: {
        // The smallest block holding every filled cell; A1 alone on an empty sheet.
        LONG top = 1, left = 1, bottom = 1, right = 1;
        if (!workbook_->cells.empty()) {
            // Starts at the largest LONG so that the first cell lowers it; bottom and right can
            // stay at 1, the least row and column. Cells B2 and D7 give rows 2 to 7 and columns 2
            // to 4.
            top = left = 0x7FFFFFFF;
            // A format statement creates an entry as well, so a cell that has only a format also
            // widens the block.
            for (const auto& [at, cell] : workbook_->cells) {
                top = std::min(top, at.first), bottom = std::max(bottom, at.first);
                left = std::min(left, at.second), right = std::max(right, at.second);
            }
        }
        return give(result, make<Range>(this, top, left, bottom, right));
    }
    case kCells: {
        // Both indexes are required: Cells without arguments, or with one, is a type mismatch
        // here.
        const auto row = arguments.size() == 2 ? number(arguments[0]) : std::nullopt;
        const auto column = row ? number(arguments[1]) : std::nullopt;
        if (!column || *row < 1 || *column < 1)
            return DISP_E_TYPEMISMATCH;
        return give(result, make<Range>(this, *row, *column, *row, *column));
    }
    case kRange: {
        // Stays null for a corner that is missing or is not one of this file's ranges, such as an
        // address given as text; either case is refused below.
        Range* corners[2] = {};
        for (size_t i = 0; i < 2 && i < arguments.size(); ++i) {
            void* own = nullptr;
            // The pointer obtained here is not counted, so it must not be released. It stays valid
            // because the caller holds the arguments during the call.
            if (arguments[i]->vt == VT_DISPATCH && arguments[i]->pdispVal &&
                SUCCEEDED(arguments[i]->pdispVal->QueryInterface(kOwnRange, &own)))
                corners[i] = static_cast<Range*>(own);
        }
        if (!corners[0] || !corners[1])
            return DISP_E_TYPEMISMATCH;
        // Only the top left cell of each argument counts: the ranges of B2 and D7 give B2 to D7.
        // The corners are not sorted, so the first has to be the upper left one.
        return give(result, make<Range>(this, corners[0]->firstRow(), corners[0]->firstColumn(),
                                        corners[1]->firstRow(), corners[1]->firstColumn()));
    }
    case kOleObjects: {
        const auto& objects = workbook_->objects;
        // Without an index the answer is the collection's size, which includes lost objects.
        if (arguments.empty())
            return give(result, make<Count>(LONG(objects.size())));
        const auto index = number(arguments[0]);
        if (!index || *index < 1 || size_t(*index) > objects.size())
            return DISP_E_BADINDEX;
        // Indexes count from 1 and the vector from 0: OLEObjects(1) is objects[0].
        const auto& progId = objects[size_t(*index) - 1];
        if (!progId)
            return S_OK; // answers nothing
        return give(result, make<EmbeddedObject>(*progId));
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The root of the object tree. Each request for the active sheet makes a new Worksheet, but all
// share one workbook and so show the same cells.
class Application final : public SheetObject {
public:
    explicit Application(std::shared_ptr<Workbook> workbook) : workbook_(std::move(workbook)) {}

private:
    HRESULT answer(DISPID member, const std::vector<const VARIANT*>&, VARIANT& result) override {
        if (member != kActiveSheet)
            return DISP_E_MEMBERNOTFOUND;
        if (!workbook_->hasActiveSheet)
            return S_OK; // answers nothing
        return give(result, make<Worksheet>(workbook_));
    }
    std::shared_ptr<Workbook> workbook_;
};

// Fields are split at raw tabs and lines at raw newlines, so a cell's text can hold these only as
// escapes. A backslash before any other character yields that character, and one at the very end
// stays as it is. Working on bytes is sound since no multi-byte UTF-8 character contains a
// backslash byte.
std::u16string unescape(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    // Fixtures are UTF-8, so that cells may hold any text a sheet does.
    return corvane::utf8ToWide(plain);
}

// "C" as column 3, and how many letters it took.
std::pair<LONG, size_t> columnNumber(const std::string& text) {
    LONG column = 0;
    size_t i = 0;
    // Base 26 with digits from 1 to 26 and no zero: Z is 26, AA is 1 * 26 + 1 = 27 and AB is 28.
    // Lower case letters end the number, so a column of 0 means that no letter was found.
    for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i)
        column = column * 26 + (text[i] - 'A' + 1);
    return {column, i};
}

// "C5" as (row 5, column 3).
std::optional<std::pair<LONG, LONG>> cellReference(const std::string& text) {
    const auto [column, letters] = columnNumber(text);
    // Refuses a reference without letters, as "5", or without anything after them, as "C".
    if (column == 0 || letters == text.size())
        return std::nullopt;
    const LONG row = std::stol(text.substr(letters));
    return row > 0 ? std::optional(std::pair(row, column)) : std::nullopt;
}

// A hidden row's number or a hidden column's letters.
bool hide(Workbook& workbook, const std::string& what, const std::string& which) {
    // Only digits reach stol. Anything else after "row" falls through to the column test, which
    // refuses it because the kind is not "column".
    if (what == "row" && !which.empty() && which.find_first_not_of("0123456789") == std::string::npos) {
        workbook.hiddenRows.insert(std::stol(which));
        return true;
    }
    const auto [column, letters] = columnNumber(which);
    // The letters must fill the whole field: "C" hides column 3, while "C5" is refused.
    if (what != "column" || column == 0 || letters != which.size())
        return false;
    workbook.hiddenColumns.insert(column);
    return true;
}

// Takes the type letter, the colon and the content apart; `formula` is null when the statement
// gave none. A bare "s:" is valid and makes a text cell with empty text.
std::optional<SheetCell> cellOf(const std::string& value, const std::string* formula) {
    if (value.size() < 2 || value[1] != ':')
        return std::nullopt;
    SheetCell cell;
    // Kept as written because a number's formula is taken from it: "n:1.50" has the value 1.5 but
    // the formula "1.50".
    const std::string content = value.substr(2);
    switch (value[0]) {
    case 'n':
        cell.type = VT_R8;
        cell.number = std::stod(content);
        break;
    case 's':
        cell.type = VT_BSTR;
        cell.text = unescape(content);
        break;
    case 'b':
        cell.type = VT_BOOL;
        cell.truth = content == "1";
        break;
    default:
        return std::nullopt;
    }
    // Without a formula of its own, the cell's formula is its content as the sheet writes it.
    cell.formula = formula                ? unescape(*formula)
                   : cell.type == VT_BSTR ? cell.text
                   : cell.type == VT_BOOL ? std::u16string(cell.truth ? u"TRUE" : u"FALSE")
                                          : unescape(content);
    return cell;
}

} // namespace

// Statements apply in order, and one that is not understood rejects the whole fixture rather than
// leaving a partly filled workbook.
std::optional<Workbook> parseWorkbook(const std::string& text) {
    Workbook workbook;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        // An empty field at the end of a line is not delivered, so a cell line ending in a TAB
        // counts three fields and has no formula of its own. As the line is not empty, there is at
        // least one field.
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        if (fields[0] == "noactive") {
            workbook.hasActiveSheet = false;
        } else if (fields[0] == "lostobject" && fields.size() == 1) {
            workbook.objects.push_back(std::nullopt);
        } else if (fields[0] == "object" && fields.size() == 2) {
            workbook.objects.push_back(unescape(fields[1]));
        } else if (fields[0] == "cell" && (fields.size() == 3 || fields.size() == 4)) {
            const auto at = cellReference(fields[1]);
            std::optional<SheetCell> cell =
                at ? cellOf(fields[2], fields.size() == 4 ? &fields[3] : nullptr) : std::nullopt;
            if (!cell)
                return std::nullopt;
            // Creates the entry with the format "General" if it is new, so the next line is right
            // in both cases. A second statement for the same cell replaces its value and formula.
            SheetCell& slot = workbook.cells[*at];
            cell->format = slot.format; // a format given before stays
            slot = *cell;
        } else if (fields[0] == "format" && fields.size() == 3) {
            const auto at = cellReference(fields[1]);
            if (!at)
                return std::nullopt;
            // May come before or after the cell statement; without one the cell stays VT_EMPTY and
            // has only its format.
            workbook.cells[*at].format = unescape(fields[2]);
        } else if (fields[0] == "hidden" && fields.size() == 3) {
            if (!hide(workbook, fields[1], fields[2]))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return workbook;
}

// The caller owns the reference returned. The objects reached from it share the workbook, so it
// lives as long as any of those that hold it.
IDispatch* makeSheetApplication(std::shared_ptr<Workbook> workbook) {
    return make<Application>(std::move(workbook));
}

} // namespace corvane::testing
