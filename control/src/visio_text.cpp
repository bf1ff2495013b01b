/*
 * Walks the shape tree of the running drawing program's active document and joins its text.
 * GetVisioText attaches to the program and hands the top shapes to CollectVisioTexts, which calls
 * GetVisioItemText for each; that calls CollectVisioTexts again for a group's members, so the two
 * recurse as deep as groups nest. They share one `failed` flag by reference: FALSE with the flag
 * clear means a shape left out or an empty collection, FALSE with it set ends the whole reading.
 */
#include "visio_text.h"

#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/ole/dispatch_driver.h"
#include "corvane/ui/message_box.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using corvane::ComPtr;
using corvane::Variant;

// Dispatch ids of the drawing program's members the reading uses.
enum : DISPID {
    kApplicationActiveDocument = 1, // application: the active document
    kDocumentShapes = 5,            // document and group shape: its shapes
    kShapesCount = 1,
    kShapesItem = 0,
    kShapeProgId = 102,    // the class of an embedded object's shape
    kShapeSections = 23,   // number of user sections, numbered from 10
    kShapeRowCount = 24,   // (section)
    kShapeCellCount = 29,  // (section, row)
    kShapeCell = 14,       // (section, row, cell)
    kCellFormula = 26,     // (0): the cell's text
    kShapeGroupShapes = 5, // a group's member shapes
};
// The shape's own strings, in the order they are read.
constexpr DISPID kShapeStrings[] = {36, 6, 39, 37, 38};

// Between the texts of two shapes, and between a group's own text and its members': a character no one types
// into a shape, so text cannot move from one shape to another and sign the same.
constexpr char16_t kShapeSeparator = u'\u001E';

Variant shortArgument(SHORT value) {
    Variant argument;
    argument->vt = VT_I2;
    argument->iVal = value;
    return argument;
}

// One property read; the answer changed to `type`, or failure.
bool read(IDispatch* object, DISPID member, std::initializer_list<SHORT> arguments, VARTYPE type,
          Variant& out) {
    std::vector<Variant> holders;
    for (SHORT argument : arguments)
        holders.push_back(shortArgument(argument));
    std::vector<VARIANT> values;
    for (const Variant& holder : holders)
        values.push_back(*holder.get());
    COleDispatchDriver driver;
    // FALSE makes the driver borrow `object` without taking over the caller's reference.
    driver.AttachDispatch(object, FALSE);
    Variant answer;
    const HRESULT hr = driver.InvokeHelper(member, DISPATCH_PROPERTYGET, values, answer.get());
    driver.DetachDispatch();
    return SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(out.get(), answer.get(), 0, type));
}

bool readShort(IDispatch* object, DISPID member, std::initializer_list<SHORT> arguments, SHORT& out) {
    Variant value;
    if (!read(object, member, arguments, VT_I2, value))
        return false;
    out = value->iVal;
    return true;
}

// A null pointer in an answer of the right type counts as failure, so `out` is not null after
// true.
bool readObject(IDispatch* object, DISPID member, std::initializer_list<SHORT> arguments,
                ComPtr<IDispatch>& out) {
    Variant value;
    if (!read(object, member, arguments, VT_DISPATCH, value) || !value->pdispVal)
        return false;
    out = ComPtr<IDispatch>(value->pdispVal);
    return true;
}

bool readString(IDispatch* object, DISPID member, std::initializer_list<SHORT> arguments,
                std::u16string& out) {
    Variant value;
    if (!read(object, member, arguments, VT_BSTR, value))
        return false;
    // A null BSTR is an empty string, not a failure; SysStringLen keeps embedded null characters.
    out.assign(value->bstrVal ? value->bstrVal : u"", value->bstrVal ? SysStringLen(value->bstrVal) : 0);
    return true;
}

} // namespace

BOOL GetVisioItemText(IDispatch* item, std::u16string& text, bool& failed) {
    std::u16string progId;
    // A shape that gives no program id is read as an ordinary one; this failure leaves `failed`
    // alone.
    if (readString(item, kShapeProgId, {}, progId) && progId == corvane::ansiToWide(kVexelProgId))
        return FALSE;
    SHORT sections = 0;
    if (!readShort(item, kShapeSections, {}, sections)) {
        failed = true;
        return FALSE;
    }
    // With two sections the loop visits 10 and 11, while rows and cells count from 0. Cell texts
    // are joined without a mark: a1 and a2 give a1a2.
    for (SHORT section = 10; section < 10 + sections; ++section) {
        SHORT rows = 0;
        if (!readShort(item, kShapeRowCount, {section}, rows)) {
            failed = true;
            return FALSE;
        }
        for (SHORT row = 0; row < rows; ++row) {
            SHORT cells = 0;
            if (!readShort(item, kShapeCellCount, {section, row}, cells)) {
                failed = true;
                return FALSE;
            }
            for (SHORT cell = 0; cell < cells; ++cell) {
                ComPtr<IDispatch> found;
                std::u16string value;
                if (!readObject(item, kShapeCell, {section, row, cell}, found) ||
                    !readString(found.get(), kCellFormula, {0}, value)) {
                    failed = true;
                    return FALSE;
                }
                text += value;
            }
        }
    }
    for (DISPID member : kShapeStrings) {
        std::u16string value;
        if (!readString(item, member, {}, value)) {
            failed = true;
            return FALSE;
        }
        text += value;
    }
    ComPtr<IDispatch> members;
    // A shape that gives no member collection is no error, and an empty group adds no separator.
    // Own text G with one member m gives G, separator, m.
    if (readObject(item, kShapeGroupShapes, {}, members)) {
        std::u16string groupText;
        if (CollectVisioTexts(members.get(), groupText, failed))
            text += kShapeSeparator + groupText;
    }
    // Tests the flag rather than returning TRUE, so a failure deep inside a group also fails this
    // shape.
    return !failed;
}

BOOL CollectVisioTexts(IDispatch* collection, std::u16string& text, bool& failed) {
    SHORT count = 0;
    if (!readShort(collection, kShapesCount, {}, count)) {
        failed = true;
        return FALSE;
    }
    if (count < 1)
        return FALSE;
    bool first = true;
    for (SHORT index = 1; index <= count && !failed; ++index) {
        ComPtr<IDispatch> item;
        if (!readObject(collection, kShapesItem, {index}, item)) {
            failed = true;
            break;
        }
        std::u16string itemText;
        if (GetVisioItemText(item.get(), itemText, failed)) {
            // `first` changes only at a shape that was read: with the second of three left out,
            // the result is one, separator, three. A shape with empty text still takes its
            // separator.
            if (!std::exchange(first, false))
                text += kShapeSeparator;
            text += itemText;
        }
    }
    return !failed;
}

BOOL GetVisioText(std::u16string& text) {
    CLSID program{};
    ComPtr<IUnknown> running;
    ComPtr<IDispatch> application;
    if (FAILED(CLSIDFromProgID(u"Visio.Application.5", &program)) ||
        FAILED(GetActiveObject(program, nullptr, running.put())) || FAILED(running.as(application))) {
        AfxMessageBox("Can't attach dispatch!!!");
        return FALSE;
    }
    ComPtr<IDispatch> document, shapes;
    if (!readObject(application.get(), kApplicationActiveDocument, {}, document) ||
        !readObject(document.get(), kDocumentShapes, {}, shapes))
        return FALSE;
    // The flag decides, not the return value: a drawing without shapes returns FALSE with the flag
    // clear and so succeeds with empty text.
    bool failed = false;
    std::u16string collected;
    CollectVisioTexts(shapes.get(), collected, failed);
    if (failed)
        return FALSE;
    // Assigned only after success, so a failed reading leaves the caller's string as it was.
    text = std::move(collected);
    return TRUE;
}
