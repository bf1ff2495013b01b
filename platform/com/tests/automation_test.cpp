// BSTR layout, VARIANT conversions in the fixed locale, and dispatch through a member table.
#include "corvane/base/text.h"
#include "corvane/com/dispatch.h"
#include "corvane/com/object.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using corvane::ComPtr;
using corvane::Variant;

// Takes the length from the BSTR itself, so embedded NULs would show up in a comparison.
std::string text(BSTR value) {
    return corvane::wideToUtf8({value, SysStringLen(value)});
}

TEST(Bstr, LengthPrefixAndTerminator) {
    BSTR value = SysAllocString(u"abc");
    DWORD prefix;
    // The four bytes before the first character hold the length in bytes: three characters of two
    // bytes make 6, with the terminator left out.
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(value) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(value), 3u);
    EXPECT_EQ(value[3], 0);
    SysFreeString(value);
    // Embedded NULs count.
    BSTR embedded = SysAllocStringLen(u"b\0c", 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    EXPECT_EQ(embedded[2], u'c');
    // The terminator is added by the allocation, beyond the three characters that were passed.
    EXPECT_EQ(embedded[3], 0);
    SysFreeString(embedded);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

// Builds a VARIANT by hand, with a double carrying the value for whichever member the type uses.
// These types own nothing, so the result needs no clearing.
VARIANT make(VARTYPE type, double real) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    switch (type) {
    case VT_R8:
    case VT_DATE:
        v.dblVal = real;
        break;
    case VT_BOOL:
        v.boolVal = real ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I2:
        v.iVal = SHORT(real);
        break;
    case VT_CY:
        // Currency is stored in ten-thousandths: 12.5 becomes 125000.
        v.cyVal.int64 = LONGLONG(real * 10000);
        break;
    default:
        v.lVal = LONG(real);
        break;
    }
    return v;
}

TEST(VariantChangeType, ToText) {
    struct Case {
        VARTYPE type;
        double value;
        USHORT flags;
        const char* expected;
    };
    // 46373.75 covers both halves of a date: 46373 - 25569 = 20804 days after 1970-01-01 is
    // 12/17/2026, and 0.75 * 86400 = 64800 seconds is 6 PM. The number with 18 digits shows the
    // cut to 15, and -0.0 must lose its sign.
    const Case cases[] = {
        {VT_I4, -42, 0, "-42"},
        {VT_R8, 0.1, 0, "0.1"},
        {VT_R8, -0.0, 0, "0"},
        {VT_R8, 1234567.5, 0, "1234567.5"},
        {VT_R8, 1e20, 0, "1E+20"},
        {VT_R8, 123456789012345678.0, 0, "1.23456789012346E+17"},
        {VT_CY, 12.5, 0, "12.5"},
        {VT_BOOL, 1, 0, "-1"},
        {VT_BOOL, 1, VARIANT_ALPHABOOL, "True"},
        {VT_BOOL, 0, VARIANT_LOCALBOOL, "False"},
        {VT_DATE, 46373.0, 0, "12/17/2026"},
        {VT_DATE, 46373.75, 0, "12/17/2026 6:00:00 PM"},
        {VT_DATE, 0.5, 0, "12:00:00 PM"},
        {VT_DATE, 0.0, 0, "12/30/1899"},
    };
    for (const auto& c : cases) {
        VARIANT source = make(c.type, c.value);
        Variant result;
        // The expected text is added to the message because one loop runs many cases.
        ASSERT_EQ(VariantChangeType(result.get(), &source, c.flags, VT_BSTR), S_OK) << c.expected;
        EXPECT_EQ(text(result->bstrVal), c.expected);
    }
}

TEST(VariantChangeType, FromTextAndBetweenNumbers) {
    struct Case {
        const char16_t* text;
        VARTYPE type;
        HRESULT expected;
        double value;
    };
    // The failures come from different steps: 40000 is a valid number but above 32767, "12abc"
    // leaves letters after the number, and month 13 is refused by the date reader after the number
    // reader has given up on the slashes.
    const Case cases[] = {
        {u" 42 ", VT_I4, S_OK, 42},
        {u"1,234.5", VT_R8, S_OK, 1234.5},
        {u"2.5", VT_I2, S_OK, 2}, // half to even
        {u"3.5", VT_I2, S_OK, 4},
        {u"40000", VT_I2, DISP_E_OVERFLOW, 0},
        {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"true", VT_BOOL, S_OK, -1},
        {u"12/17/2026 6:00 PM", VT_DATE, S_OK, 46373.75},
        {u"13/1/2026", VT_DATE, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        Variant source(c.text);
        Variant result;
        ASSERT_EQ(VariantChangeType(result.get(), source.get(), 0, c.type), c.expected)
            << corvane::wideToUtf8(c.text);
        // A refused conversion has no value to compare.
        if (c.expected != S_OK)
            continue;
        // Converting the result once more to VT_R8 lets a single double check every type: a true
        // VT_BOOL comes back as -1, a date as its day count.
        Variant asReal;
        ASSERT_EQ(VariantChangeType(asReal.get(), result.get(), 0, VT_R8), S_OK);
        EXPECT_DOUBLE_EQ(asReal->dblVal, c.value) << corvane::wideToUtf8(c.text);
    }
    // 3e9 is above 2147483647, the largest VT_I4.
    Variant big(3e9);
    Variant narrow;
    EXPECT_EQ(VariantChangeType(narrow.get(), big.get(), 0, VT_I4), DISP_E_OVERFLOW);
    EXPECT_EQ(narrow->vt, VT_EMPTY); // a failed conversion leaves the target alone
    VARIANT empty;
    VariantInit(&empty);
    // An empty value becomes a text of length 0, although it counts as 0 when a number is wanted.
    ASSERT_EQ(VariantChangeType(narrow.get(), &empty, 0, VT_BSTR), S_OK);
    EXPECT_EQ(SysStringLen(narrow->bstrVal), 0u);
}

// An automation object with a value property, a method and a put-able property.
class Cell : public corvane::ComObject<IDispatch> {
public:
    // The object offers no type information, so callers have to go through GetIDsOfNames and
    // Invoke.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return table.getIDsOfNames(names, count, ids);
    }
    // Passes this object along with the call, because the table is shared by all cells and holds
    // no object of its own.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argumentError) override {
        return table.invoke(*this, id, flags, params, result, argumentError);
    }

    // Serves both reading and writing; the flags of the call tell which one is meant.
    HRESULT value(corvane::DispatchCall& call) {
        if (call.flags() & DISPATCH_PROPERTYPUT) {
            Variant given;
            // The given value is converted first, and `value_` changes after that has worked, so a
            // bad value leaves the cell as it was.
            if (HRESULT hr = call.value(VT_R8, *given.get()); FAILED(hr))
                return hr;
            value_ = given->dblVal;
            return S_OK;
        }
        // A caller that wants no result may pass null, so this is checked before writing.
        if (call.result()) {
            VariantInit(call.result());
            call.result()->vt = VT_R8;
            call.result()->dblVal = value_;
        }
        return S_OK;
    }
    // Packs both arguments into one number, rows * 100 + columns, so that a swapped order would
    // show: 3 and 4 give 304, not 403.
    HRESULT offset(corvane::DispatchCall& call) {
        Variant rows, columns;
        if (HRESULT hr = call.argument(0, VT_I4, *rows.get()); FAILED(hr))
            return hr;
        if (HRESULT hr = call.argument(1, VT_I4, *columns.get()); FAILED(hr))
            return hr;
        VariantInit(call.result());
        call.result()->vt = VT_I4;
        call.result()->lVal = rows->lVal * 100 + columns->lVal;
        return S_OK;
    }

private:
    // DISPID_VALUE makes "Value" the default member, the one VariantChangeType reads when it
    // converts an object. The tests call "Offset" by its number, 0xFE.
    static constexpr corvane::DispatchMember<Cell> members[] = {
        {"Value", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, &Cell::value},
        {"Offset", 0xFE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &Cell::offset},
    };
    static constexpr corvane::DispatchTable<Cell> table{members};
    double value_ = 1.5;
};

TEST(Dispatch, NamesIgnoreCaseAndCallsGoByDispid) {
    ComPtr<IDispatch> cell;
    ASSERT_EQ((corvane::makeObject<IDispatch, Cell>(cell)), S_OK);
    const char16_t* name = u"oFFSET";
    // The interface takes names as non-const strings, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    ASSERT_EQ(cell->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 0xFE);
    const char16_t* unknown = u"Nothing";
    names[0] = const_cast<LPOLESTR>(unknown);
    EXPECT_EQ(cell->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    // A name that is not found also resets the id, so the 0xFE from the lookup before must be
    // gone.
    EXPECT_EQ(id, DISPID_UNKNOWN);

    // Arguments go in natural order; a text converts to the number the member wants.
    const Variant arguments[] = {Variant(LONG(3)), Variant(u"4")};
    Variant result;
    ASSERT_EQ(corvane::invokeDispatch(cell.get(), 0xFE, DISPATCH_PROPERTYGET,
                                      {reinterpret_cast<const VARIANT*>(arguments), 2}, result.get()),
              S_OK);
    // 3 * 100 + 4: the text "4" has become a number on its way to the member.
    EXPECT_EQ(result->lVal, 304);
    // With one argument, reading the second one fails, and the member's error comes back to the
    // caller.
    EXPECT_EQ(corvane::invokeDispatch(cell.get(), 0xFE, DISPATCH_METHOD,
                                      {reinterpret_cast<const VARIANT*>(arguments), 1}, result.get()),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(corvane::invokeDispatch(cell.get(), 0x999, DISPATCH_METHOD, {}, result.get()),
              DISP_E_MEMBERNOTFOUND);

    // Replaces the initial 1.5, so the text read further down proves that the new value was
    // stored.
    const Variant seven(7.0);
    ASSERT_EQ(
        corvane::invokeDispatch(cell.get(), DISPID_VALUE, DISPATCH_PROPERTYPUT, {seven.get(), 1}, nullptr),
        S_OK);
    // An object converts to text through its value.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // The pointer is borrowed without AddRef, so `object` must not be cleared; `cell` keeps the
    // reference.
    object.pdispVal = cell.get();
    Variant asText;
    ASSERT_EQ(VariantChangeType(asText.get(), &object, 0, VT_BSTR), S_OK);
    EXPECT_EQ(text(asText->bstrVal), "7");
    // With this flag the value must not be read, and an object has no other way to become a text.
    EXPECT_EQ(VariantChangeType(asText.get(), &object, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
}

} // namespace
