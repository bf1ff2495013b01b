// Certificate fields through a real field list, and freeing of every field kind.
#include "corvane/com/runtime.h"
#include "corvane/com/unknown.h"
#include "corvane/engine/cert_fields.h"
#include "service_modules.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace corvane::engine::testing;

namespace {

// Exercises the certificate field helpers on a live field list, and the freeing of field records
// built by hand. SetUp creates the list through COM and adds five names, so the setters work on
// fields already present and the typed getters then read them back or refuse them. The
// FreeFieldMedium and security-call tests need no list and run without the fixture. Blocks the
// byte getters hand out, like those given to FreeFieldMedium, belong to the COM task allocator.
class CertFields : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        RegisterServiceModule("AmbrFields.dll");
        ASSERT_EQ(
            CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IID_IFields, fields.putVoid()),
            S_OK);
        for (const char* name : {"Name", "Serial", "Public key", "Public key length", "Empty"}) {
            // Widening char by char is right only for ASCII names such as these.
            std::u16string wide(name, name + std::strlen(name));
            FIELD_MEDIUM placeholder{};
            // A zero dword stands under every name at first; "Public key" turns into bytes once a
            // test sets it, so a setter replaces the type as well as the value.
            MakeDwordField(&placeholder, 0);
            ASSERT_EQ(fields->AddField(wide.data(), &placeholder), S_OK);
        }
    }
    void TearDown() override {
        // Releases the list before the base class tears down; left to the member's destructor, the
        // release would come only after TearDown had ended.
        fields = nullptr;
        ComTest::TearDown();
    }
    corvane::ComPtr<IFields> fields;
};

TEST_F(CertFields, ValuesRoundTripInAnsiAndTypesAreChecked) {
    // A byte above 7F comes back equal only if the ways in and out convert alike. The space after
    // E9 also ends the hex escape.
    ASSERT_TRUE(SetCertFieldString(fields.get(), "Name", "Jos\xE9 Signer"));
    ASSERT_TRUE(SetCertFieldDword(fields.get(), "Serial", 0x01020304));
    const BYTE key[] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(SetCertFieldBytes(fields.get(), "Public key", key, 5));
    BYTE* none = nullptr;
    ASSERT_TRUE(SetCertFieldBytes(fields.get(), "Empty", none, 0));

    CString text("stale");
    EXPECT_TRUE(GetCertFieldString(fields.get(), "Name", &text));
    EXPECT_EQ(text.str(), "Jos\xE9 Signer");
    // "Serial" holds a dword, so the text getter fails and empties the name left by the call
    // before.
    EXPECT_FALSE(GetCertFieldString(fields.get(), "Serial", &text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(GetCertFieldString(fields.get(), "Missing", &text));

    DWORD number = 7;
    EXPECT_TRUE(GetCertFieldDword(fields.get(), "Serial", &number));
    EXPECT_EQ(number, 0x01020304u);
    // A refused read zeroes the number, which still held 0x01020304.
    EXPECT_FALSE(GetCertFieldDword(fields.get(), "Name", &number));
    EXPECT_EQ(number, 0u);

    void* bytes = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(GetCertFieldBytes(fields.get(), "Public key", &bytes, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(bytes, key, 5), 0);
    CoTaskMemFree(bytes);
    // A non-null junk value, so that the null found afterwards must have been written by the
    // getter.
    bytes = reinterpret_cast<void*>(1);
    EXPECT_TRUE(GetCertFieldBytes(fields.get(), "Empty", &bytes));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_FALSE(GetCertFieldBytes(fields.get(), "Serial", &bytes));

    BYTE* wideBytes = nullptr;
    DWORD length = 99;
    ASSERT_TRUE(GetFieldBytesW(fields.get(), u"Public key", &wideBytes, &length));
    EXPECT_EQ(length, 5u);
    CoTaskMemFree(wideBytes);
    // Success does not mean the length was written: for an empty field 99 stays, so a caller of
    // this function has to preset it.
    length = 99;
    EXPECT_TRUE(GetFieldBytesW(fields.get(), u"Empty", &wideBytes, &length));
    EXPECT_EQ(length, 99u) << "untouched for an empty field";
}

TEST_F(CertFields, BytesWithACompanionLengthThatDisagreesAreRefused) {
    const BYTE key[] = {1, 2, 3, 4};
    ASSERT_TRUE(SetCertFieldBytes(fields.get(), "Public key", key, 4));
    void* bytes = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(GetCertFieldBytesWithLength(fields.get(), "Public key", "Missing length", &bytes, &size))
        << "no companion";
    // One below, one above and far above the four stored bytes: the companion must match exactly,
    // and a refusal hands out no block.
    for (const DWORD stated : {3u, 5u, 400u}) {
        ASSERT_TRUE(SetCertFieldDword(fields.get(), "Public key length", stated));
        EXPECT_FALSE(
            GetCertFieldBytesWithLength(fields.get(), "Public key", "Public key length", &bytes, &size))
            << stated;
        EXPECT_EQ(bytes, nullptr);
    }
    ASSERT_TRUE(SetCertFieldDword(fields.get(), "Public key length", 4));
    ASSERT_TRUE(GetCertFieldBytesWithLength(fields.get(), "Public key", "Public key length", &bytes, &size));
    EXPECT_EQ(size, 4u);
    CoTaskMemFree(bytes);
}

// Zeroing leaves the pointers a test does not fill in null when the record is freed. No
// constructor runs, so T must be a plain struct.
template <class T> T* TaskNew() {
    auto* block = static_cast<T*>(CoTaskMemAlloc(sizeof(T)));
    std::memset(block, 0, sizeof(T));
    return block;
}

// The terminator is copied too: "x" takes (1 + 1) * 2 = 4 bytes.
LPWSTR TaskText(const char16_t* text) {
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

// Every kind frees what it owns; the sanitizer build shows any leak or double free.
TEST(FieldMedia, EveryKindFreesWhatItOwns) {
    FreeFieldMedium(nullptr);
    // FreeFieldMedium releases the record itself as well as its contents, so these come from the
    // task allocator and must not be touched after the call.
    auto make = [](FIELD_TYPE type) {
        FIELD_MEDIUM* field = TaskNew<FIELD_MEDIUM>();
        field->field_type = type;
        return field;
    };
    FIELD_MEDIUM* text = make(FT_WCHAR);
    text->pwStringData = TaskText(u"x");
    FreeFieldMedium(text);
    FIELD_MEDIUM* bytes = make(FT_LPBYTE);
    bytes->lpBuffer = TaskNew<BYTE>();
    FreeFieldMedium(bytes);
    FIELD_MEDIUM* watermark = make(FT_WATERMARK);
    FreeFieldMedium(watermark); // a null record frees only the outer one
    watermark = make(FT_WATERMARK);
    watermark->pWatermark = TaskNew<FIELD_WATERMARK>();
    watermark->pWatermark->lpszText = TaskText(u"caption");
    FreeFieldMedium(watermark);
    // Three levels deep: the record, the font struct it points to, and the name and font bytes
    // that struct owns.
    FIELD_MEDIUM* font = make(FT_SIGNFONT);
    font->pFontData = TaskNew<FIELD_SIGNFONT>();
    font->pFontData->cFontName = TaskText(u"Face");
    font->pFontData->pFontData = TaskNew<BYTE>();
    FreeFieldMedium(font);
    FIELD_MEDIUM* states = make(FT_OBJSTATES);
    states->pStates = TaskNew<FIELD_OBJSTATES>();
    states->pStates->lpszVerified = TaskText(u"VALID");
    states->pStates->lpszInvalid = TaskText(u"INVALID");
    FreeFieldMedium(states);
    FIELD_MEDIUM* control = make(FT_CEDIT);
    // customCtrl lies inside the record rather than behind a pointer, so just its text and buffer
    // are separate blocks.
    control->customCtrl.controlText = TaskText(u"c");
    control->customCtrl.lpBuff = TaskNew<BYTE>();
    FreeFieldMedium(control);
    FIELD_MEDIUM* plainFont = make(FT_AMBRFONT);
    plainFont->pAmbrFont = TaskNew<FIELD_FONT>();
    FreeFieldMedium(plainFont);
    FreeFieldMedium(make(FT_DWORD));

    FIELD_MEDIUM record{};
    // The Make functions return the record they were given, and null for null. This record lives
    // on the stack and is not passed to FreeFieldMedium.
    EXPECT_EQ(MakeDwordField(&record, 5), &record);
    EXPECT_EQ(record.field_type, FT_DWORD);
    EXPECT_EQ(MakeBytesField(nullptr, nullptr, 0), nullptr);
}

TEST(SecurityCalls, WithoutASecurityObjectNothingIsCalled) {
    BYTE* signature = nullptr;
    DWORD length = 0;
    EXPECT_FALSE(SignTextA("t", nullptr, 0, nullptr, 0, &signature, &length, nullptr));
    EXPECT_FALSE(VerifyTextA("t", nullptr, 0, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_FALSE(SignTextX509A("t", nullptr, &signature, &length, nullptr));
    EXPECT_FALSE(VerifyX509A("t", nullptr, nullptr, 0, nullptr));
}

} // namespace
