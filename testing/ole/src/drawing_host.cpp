/*
 * Plays a running drawing program, so that code which automates one can be tested without it. The
 * constructor maps the program's name to a class in the registry and registers an application
 * object as active; a client then goes from application to document, shapes, shape and cell by
 * DISPID. Each step makes a new IDispatch object whose lambda answers from the host's shape tree.
 * Those lambdas mostly hold references into the host, so it must outlive what it hands out.
 */
#include "corvane/testing/drawing_host.h"

#include "corvane/base/guid.h"
#include "corvane/base/registry.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"

#include <functional>
#include <gtest/gtest.h>

namespace corvane::testing {

namespace {

// The drawing program's class, for this test support only.
constexpr CLSID kDrawingProgram{0x9C1D2E30, 0x4B5A, 0x4C6D, {0x8E, 0x7F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};

using Answer = std::function<HRESULT(DISPID, const std::vector<VARIANT>&, VARIANT*)>;

// One object of the program's model: its members answered by `answer`, arguments in natural order.
class DrawingObject : public ComObject<IDispatch> {
public:
    explicit DrawingObject(Answer answer) : answer_(std::move(answer)) {}
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    // No name resolves here, so a client has to call members by their DISPID.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        std::vector<VARIANT> arguments;
        // DISPPARAMS holds arguments last first, so the loop runs backwards: a call with (10, 0,
        // 2) arrives as 2, 0, 10 and is pushed as 10, 0, 2. The copies are shallow and still
        // belong to the caller.
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            arguments.push_back(params->rgvarg[i - 1]);
        // An answer that fails then leaves an empty VARIANT behind rather than stale contents.
        if (result)
            VariantInit(result);
        return answer_(member, arguments, result);
    }

private:
    Answer answer_;
};

// The returned object carries one reference, which the caller must release or pass on.
IDispatch* object(Answer answer) {
    auto* made = new DrawingObject(std::move(answer));
    made->AddRef();
    return made;
}

// Takes over the reference that came with `value`, so there is no AddRef; whoever clears the
// VARIANT releases it.
HRESULT setObject(VARIANT* result, IDispatch* value) {
    result->vt = VT_DISPATCH;
    result->pdispVal = value;
    return S_OK;
}
HRESULT setShort(VARIANT* result, size_t value) {
    result->vt = VT_I2;
    result->iVal = SHORT(value);
    return S_OK;
}
HRESULT setText(VARIANT* result, const std::u16string& text) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    return S_OK;
}
// Only VT_I2 counts: a missing argument, or a number sent as VT_I4, reads as -1.
int shortAt(const std::vector<VARIANT>& arguments, size_t index) {
    return index < arguments.size() && arguments[index].vt == VT_I2 ? arguments[index].iVal : -1;
}

// Declared ahead because shapes and groups nest: a shape can hand out a shapes object of its own.
IDispatch* shapesObject(const DrawingHost& host, const std::vector<DrawingShape>& shapes);

// The text is captured by value, so a cell does not depend on the shape it came from.
IDispatch* cellObject(const std::u16string& text) {
    return object([text](DISPID member, const std::vector<VARIANT>& arguments, VARIANT* result) {
        return member == 26 && shortAt(arguments, 0) == 0 ? setText(result, text) : DISP_E_MEMBERNOTFOUND;
    });
}

IDispatch* shapeObject(const DrawingHost& host, const DrawingShape& shape) {
    return object([&host, &shape](DISPID member, const std::vector<VARIANT>& arguments, VARIANT* result) {
        // Tested before the switch, so the member chosen as garbage gives this text even where a
        // number is normal.
        if (member == host.Garbage())
            return setText(result, u"not a number");
        // Section arguments start at 10, rows and cells at 0: (11, 0, 2) means sections[1], its
        // first row, its third cell. A missing section becomes -1 - 10 = -11, which the range test
        // of member 24 turns down.
        const int section = shortAt(arguments, 0) - 10, row = shortAt(arguments, 1),
                  cell = shortAt(arguments, 2);
        switch (member) {
        case 102:
            return shape.progId.empty() ? DISP_E_MEMBERNOTFOUND : setText(result, shape.progId);
        case 23:
            return setShort(result, shape.sections.size());
        case 24:
            return section >= 0 && size_t(section) < shape.sections.size()
                       ? setShort(result, shape.sections[size_t(section)].size())
                       : DISP_E_BADINDEX;
        // Members 29 and 14 index with at(), so arguments must stay within the counts that members
        // 23, 24 and 29 report.
        case 29:
            return setShort(result, shape.sections.at(size_t(section)).at(size_t(row)).size());
        case 14:
            return setObject(result,
                             cellObject(shape.sections.at(size_t(section)).at(size_t(row)).at(size_t(cell))));
        case 36:
        case 6:
        case 39:
        case 37:
        case 38: {
            // A member's place in this list is its index in `shape.strings`: 39 is third, so it
            // reads strings[2]. The list and the strings must keep the same order.
            constexpr DISPID order[] = {36, 6, 39, 37, 38};
            return setText(result,
                           shape.strings[size_t(std::find(std::begin(order), std::end(order), member) -
                                                std::begin(order))]);
        }
        // A shape without a group refuses the member instead of giving an empty collection.
        case 5:
            return shape.group.empty() ? DISP_E_MEMBERNOTFOUND
                                       : setObject(result, shapesObject(host, shape.group));
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    });
}

IDispatch* shapesObject(const DrawingHost& host, const std::vector<DrawingShape>& shapes) {
    return object([&host, &shapes](DISPID member, const std::vector<VARIANT>& arguments, VARIANT* result) {
        if (member == 1)
            return setShort(result, shapes.size());
        // Items count from 1: with three shapes, 1 to 3 are valid and 1 gives shapes[0]. Zero and
        // the -1 of a missing argument are refused.
        const int index = shortAt(arguments, 0);
        if (member == 0 && index >= 1 && size_t(index) <= shapes.size())
            return setObject(result, shapeObject(host, shapes[size_t(index) - 1]));
        return DISP_E_MEMBERNOTFOUND;
    });
}

} // namespace

DrawingHost::DrawingHost(std::vector<DrawingShape> shapes) : shapes_(std::move(shapes)) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Visio.Application.5\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string clsid = guidToString(kDrawingProgram);
    // The length of a REG_SZ value includes its ending NUL.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                   DWORD(clsid.size() + 1));
    RegCloseKey(key);
    IDispatch* application = object([this](DISPID member, const std::vector<VARIANT>&, VARIANT* result) {
        if (member != 1)
            return DISP_E_MEMBERNOTFOUND;
        return setObject(result,
                         object([this](DISPID documentMember, const std::vector<VARIANT>&, VARIANT* out) {
                             return documentMember == 5 ? setObject(out, shapesObject(*this, shapes_))
                                                        : DISP_E_MEMBERNOTFOUND;
                         }));
    });
    // A strong registration keeps its own reference to the application, so the local one can be
    // released straight after. The cookie is what the destructor needs to end the registration.
    EXPECT_EQ(RegisterActiveObject(application, kDrawingProgram, ACTIVEOBJECT_STRONG, &cookie_), S_OK);
    application->Release();
}

DrawingHost::~DrawingHost() {
    RevokeActiveObject(cookie_, nullptr);
}

} // namespace corvane::testing
