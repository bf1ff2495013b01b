// The Fields object: its list operations, their result codes, and deep copies of every field type in and
// out (run under ASan to see that nothing leaks or is shared).
#include "corvane/com/memory.h"
#include "corvane/services/results.h"
#include "fields_object.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace corvane;
using corvane::services::CFields;

namespace {

// What a caller of a getter frees, piece by piece.
void freeMedium(FIELD_MEDIUM* medium) {
    // Accepting null lets at() pass on whatever a failed getter left behind, since it starts from
    // a null medium and frees it unconditionally.
    if (!medium)
        return;
    // The union does not record which member is live, so the type has to be read first. Freeing
    // through the wrong member would hand a number or a struct's bytes to CoTaskMemFree as a
    // pointer.
    switch (medium->field_type) {
    case FT_WCHAR:
        CoTaskMemFree(medium->pwStringData);
        break;
    case FT_LPBYTE:
        CoTaskMemFree(medium->lpBuffer);
        break;
    // Both pointers are freed whatever customCtrl.type says. That works because a copy carries
    // null in the one its kind does not use, which the two control cases further down check.
    case FT_CEDIT:
        CoTaskMemFree(medium->customCtrl.controlText);
        CoTaskMemFree(medium->customCtrl.lpBuff);
        break;
    case FT_AMBRFONT:
        CoTaskMemFree(medium->pAmbrFont);
        break;
    case FT_WATERMARK:
        // The text hangs off the watermark record, so it goes first; after the record is freed its
        // pointer can no longer be read. The font and state records below follow the same
        // inner-before-outer order.
        CoTaskMemFree(medium->pWatermark ? medium->pWatermark->lpszText : nullptr);
        CoTaskMemFree(medium->pWatermark);
        break;
    case FT_SIGNFONT:
        if (medium->pFontData) {
            CoTaskMemFree(medium->pFontData->cFontName);
            CoTaskMemFree(medium->pFontData->pFontData);
        }
        CoTaskMemFree(medium->pFontData);
        break;
    case FT_OBJSTATES:
        if (medium->pStates) {
            CoTaskMemFree(medium->pStates->lpszVerified);
            CoTaskMemFree(medium->pStates->lpszUnsigned);
            CoTaskMemFree(medium->pStates->lpszInvalid);
        }
        CoTaskMemFree(medium->pStates);
        break;
    // A number lives inside the medium itself, so FT_DWORD ends here with nothing extra to free.
    default:
        break;
    }
    // Last, because every branch above reads its pointers out of this block.
    CoTaskMemFree(medium);
}

// Null becomes the visible text "(null)", so a comparison tells a missing string from an empty
// one, and a failure message can print either.
std::u16string text(const WCHAR* w) {
    return w ? std::u16string(w) : u"(null)";
}

FIELD_MEDIUM number(ULONG value) {
    FIELD_MEDIUM m{};
    m.field_type = FT_DWORD;
    m.dwNumber = value;
    return m;
}

FIELD_MEDIUM wide(WCHAR* value) {
    FIELD_MEDIUM m{};
    m.field_type = FT_WCHAR;
    // A size that matches no text used here. The copies are expected to report 0, which shows that
    // the list sets the size itself instead of passing the caller's on.
    m.data_size = 1234;
    m.pwStringData = value;
    return m;
}

FIELD_FONT font(const char16_t* face) {
    // Zeroing first matters because the tests compare fonts with memcmp over all 92 bytes,
    // including the unused tail of the face name.
    FIELD_FONT f{};
    f.lfHeight = -13;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfCharSet = 238;
    // Copies the terminator too: "Arial" is 5 characters, so (5 + 1) * 2 = 12 bytes. The face
    // array holds 32 characters, so a name may have at most 31.
    std::memcpy(f.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
    return f;
}

class FieldsObject : public ::testing::Test {
protected:
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument list.
    void SetUp() override { ASSERT_EQ((makeObject<IFields, CFields>(fields, &module)), S_OK); }
    void TearDown() override {
        // The fixture's own reference has to go before the count is read, or the live object would
        // still be counted. A reference leaked by a test shows up here as a count above 0.
        fields.reset();
        EXPECT_EQ(module.count(), 0);
    }

    // Adds fields named "f0".."f<n-1>" holding the numbers 0..n-1.
    void addNumbers(ULONG n) {
        for (ULONG i = 0; i < n; ++i) {
            // One character is appended per name, so n may be at most 10; i = 10 would give ':'
            // after '9'. Name and value are locals of one pass, so the list must hold its own
            // copies for later reads to work.
            auto name = u"f" + std::u16string(1, char16_t(u'0' + i));
            auto value = number(i);
            ASSERT_EQ(fields->AddField(name.data(), &value), S_OK);
        }
    }
    ULONG count() {
        // Starts at a value no test here expects, so a call that returns S_OK without writing the
        // count is noticed.
        ULONG n = 99;
        EXPECT_EQ(fields->GetFieldCount(&n), S_OK);
        return n;
    }
    // The number held at `index`, and its name.
    std::pair<ULONG, std::u16string> at(ULONG index) {
        FIELD_MEDIUM* out = nullptr;
        LPWSTR name = nullptr;
        EXPECT_EQ(fields->GetFieldByIndex(index, &out, &name), S_OK);
        // The number and the name are copied into the result before both buffers are freed. If the
        // getter fails, the pair is 0 and "(null)".
        std::pair<ULONG, std::u16string> result{out ? out->dwNumber : 0, text(name)};
        freeMedium(out);
        CoTaskMemFree(name);
        return result;
    }

    // Declared before the pointer so that it is destroyed after it: members go in reverse order,
    // and an object still held when the fixture dies needs its module lock.
    ModuleLock module;
    ComPtr<IFields> fields;
};

TEST_F(FieldsObject, EmptyListAnswers) {
    WCHAR name[] = u"x";
    FIELD_MEDIUM value = number(1);
    FIELD_MEDIUM* out = nullptr;
    LPWSTR outName = nullptr;
    ULONG index = 0;
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // The lambdas run only in the loop below and capture by reference, so they share out, outName
    // and index. The table pins the code of each refusal: an unknown name gives E_OUTOFMEMORY from
    // GetFieldByName but E_FAIL from GetFieldIndex and SetFieldByName. InsertField at 0 is refused
    // too, although the linked list itself would append there.
    const Case cases[] = {
        {"GetFieldByIndex", [&] { return fields->GetFieldByIndex(0, &out, &outName); },
         AMBR_E_INDEX_OUT_OF_RANGE},
        {"GetFieldName", [&] { return fields->GetFieldName(0, &outName); }, AMBR_E_INDEX_OUT_OF_RANGE},
        {"RemoveField", [&] { return fields->RemoveField(0); }, AMBR_E_INDEX_OUT_OF_RANGE},
        {"InsertField", [&] { return fields->InsertField(0, name, &value); }, AMBR_E_INDEX_OUT_OF_RANGE},
        {"SetFieldByIndex", [&] { return fields->SetFieldByIndex(0, &value); }, AMBR_E_INDEX_OUT_OF_RANGE},
        {"GetFieldByName", [&] { return fields->GetFieldByName(name, &out, &index); }, E_OUTOFMEMORY},
        {"GetFieldIndex", [&] { return fields->GetFieldIndex(name, &index); }, E_FAIL},
        {"SetFieldByName", [&] { return fields->SetFieldByName(name, &value); }, E_FAIL},
        {"AddField without name", [&] { return fields->AddField(nullptr, &value); }, E_INVALIDARG},
        {"AddField without value", [&] { return fields->AddField(name, nullptr); }, E_INVALIDARG},
        {"GetFieldIndex without name", [&] { return fields->GetFieldIndex(nullptr, &index); }, E_INVALIDARG},
        {"SetFieldByName without name", [&] { return fields->SetFieldByName(nullptr, &value); }, E_FAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    // The refused adds and the insert must not have left a field behind.
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(out, nullptr);
}

TEST_F(FieldsObject, PositionsAndNames) {
    // The list is now f0 to f4 holding 0 to 4; the duplicate added next makes six fields.
    addNumbers(5);
    WCHAR dup[] = u"f1";
    auto hundred = number(100);
    ASSERT_EQ(fields->AddField(dup, &hundred), S_OK); // a second "f1" at index 5

    // Lookups by name see the lower index only.
    FIELD_MEDIUM* out = nullptr;
    ULONG index = 99;
    ASSERT_EQ(fields->GetFieldByName(dup, &out, &index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(out->dwNumber, 1u);
    freeMedium(out);
    EXPECT_EQ(fields->GetFieldIndex(dup, &index), S_OK);
    EXPECT_EQ(index, 1u);
    auto seven = number(7);
    // Only the first match changes: index 1 goes from 1 to 7, while the second "f1" at index 5
    // keeps 100.
    EXPECT_EQ(fields->SetFieldByName(dup, &seven), S_OK);
    EXPECT_EQ(at(1), std::make_pair(7u, std::u16string(u"f1")));
    EXPECT_EQ(at(5), std::make_pair(100u, std::u16string(u"f1")));

    // Setting by index keeps the count, the name and every other field in place.
    auto twenty = number(20);
    EXPECT_EQ(fields->SetFieldByIndex(2, &twenty), S_OK);
    EXPECT_EQ(count(), 6u);
    EXPECT_EQ(at(2), std::make_pair(20u, std::u16string(u"f2")));
    EXPECT_EQ(at(3), std::make_pair(3u, std::u16string(u"f3")));

    // Insert before an index; remove shifts the rest down.
    WCHAR inserted[] = u"new";
    auto fifty = number(50);
    // The insert makes seven fields. The first removal takes "new" away again and the second takes
    // f0, so the "f1" that was set to 7 moves down to index 0.
    EXPECT_EQ(fields->InsertField(0, inserted, &fifty), S_OK);
    EXPECT_EQ(at(0), std::make_pair(50u, std::u16string(u"new")));
    EXPECT_EQ(fields->RemoveField(0), S_OK);
    EXPECT_EQ(at(0), std::make_pair(0u, std::u16string(u"f0")));
    EXPECT_EQ(fields->RemoveField(0), S_OK);
    EXPECT_EQ(at(0), std::make_pair(7u, std::u16string(u"f1")));
    // Five fields remain, with indexes 0 to 4, so the count itself is the first index out of
    // range.
    EXPECT_EQ(fields->GetFieldByIndex(count(), &out, nullptr), AMBR_E_INDEX_OUT_OF_RANGE);
}

TEST_F(FieldsObject, FieldWithoutNameAnswersToTheEmptyNameAndKeepsItWhenSet) {
    WCHAR empty[] = u"";
    auto one = number(1);
    ASSERT_EQ(fields->AddField(empty, &one), S_OK);
    // A non-null start value, so the null checked below must have been written by the getter.
    LPWSTR name = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(fields->GetFieldName(0, &name), S_OK);
    EXPECT_EQ(name, nullptr);
    ULONG index = 99;
    EXPECT_EQ(fields->GetFieldIndex(empty, &index), S_OK);
    EXPECT_EQ(index, 0u);
    auto two = number(2);
    EXPECT_EQ(fields->SetFieldByIndex(0, &two), S_OK);
    // "(null)" means that the name came out as a null pointer; an empty buffer would compare as an
    // empty string. Replacing the value leaves the field nameless.
    EXPECT_EQ(at(0), std::make_pair(2u, std::u16string(u"(null)")));
}

TEST_F(FieldsObject, RefusedTypesLeaveTheListAlone) {
    addNumbers(1);
    WCHAR name[] = u"refused";
    // Type 0 is unset, 3 and 4 are handle types, 7 and 8 are kinds of control that are valid only
    // inside an FT_CEDIT field, and 13 is one past the last type.
    for (DWORD type : {0u, 3u, 4u, 7u, 8u, 13u}) {
        FIELD_MEDIUM value{};
        value.field_type = FIELD_TYPE(type);
        EXPECT_EQ(fields->AddField(name, &value), E_OUTOFMEMORY) << type;
        EXPECT_EQ(fields->InsertField(0, name, &value), E_OUTOFMEMORY) << type;
        // A refused set must also keep the old value, which the final check on index 0 confirms.
        EXPECT_EQ(fields->SetFieldByIndex(0, &value), E_OUTOFMEMORY) << type;
    }
    FIELD_MEDIUM control{};
    control.field_type = FT_CEDIT;
    // The field type is accepted but the control kind inside it is not: only FT_CEDIT,
    // FT_CEDITBITMAP and FT_CEDITNOTES are kinds.
    control.customCtrl.type = FT_DWORD;
    EXPECT_EQ(fields->AddField(name, &control), E_OUTOFMEMORY);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(at(0), std::make_pair(0u, std::u16string(u"f0")));
}

// Every type goes in, the caller's buffers are then overwritten, and what comes out is the stored value
// with the data size of its type.
TEST_F(FieldsObject, EveryTypeIsCopiedInAndOutDeeply) {
    // The percent sequence would come out changed if the text were ever used as a format string
    // during copying.
    WCHAR percent[] = u"100%s done";
    BYTE bytes[] = {1, 2, 3, 4, 5};
    WCHAR controlText[] = u"notes";
    BYTE bitmap[] = {9, 8, 7};
    FIELD_FONT plainFont = font(u"Arial");
    WCHAR caption[] = u"Caption";
    FIELD_WATERMARK watermark{caption, 1, 0, 1, 2, 3, 0x00FF00, font(u"Tahoma")};
    WCHAR face[] = u"Signature";
    BYTE fontBytes[] = {0, 1, 0, 0, 0, 9};
    FIELD_SIGNFONT signFont{face, fontBytes, sizeof fontBytes};
    WCHAR verified[] = u"Verified", unsignedText[] = u"Unsigned", invalid[] = u"Invalid";
    FIELD_OBJSTATES states{verified, unsignedText, invalid, font(u"Courier")};

    struct Case {
        const char* what;
        FIELD_MEDIUM value;
        // Left null where a case has nothing to overwrite; the loop tests for that, because
        // calling an empty std::function throws.
        std::function<void(FIELD_MEDIUM&)> scribble; // changes the caller's buffers after AddField
        std::function<void(const FIELD_MEDIUM&)> check;
    };
    const auto make = [](FIELD_TYPE type, ULONG size, auto setter) {
        FIELD_MEDIUM m{};
        m.field_type = type;
        m.data_size = size;
        setter(m);
        return m;
    };
    std::vector<Case> cases;
    cases.push_back({"text with a percent sign", wide(percent), [&](FIELD_MEDIUM&) { percent[0] = u'X'; },
                     [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(text(m.pwStringData), u"100%s done");
                         // wide() passed 1234, yet text reports 0: its length is given by the
                         // terminator.
                         EXPECT_EQ(m.data_size, 0u);
                     }});
    cases.push_back({"empty text", wide(nullptr), nullptr, [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(m.pwStringData, nullptr);
                         EXPECT_EQ(m.data_size, 0u);
                     }});
    cases.push_back({"number", make(FT_DWORD, 55, [](FIELD_MEDIUM& m) { m.dwNumber = 0xDEADBEEF; }), nullptr,
                     [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(m.dwNumber, 0xDEADBEEFu);
                         EXPECT_EQ(m.data_size, 0u);
                     }});
    cases.push_back({"bytes", make(FT_LPBYTE, 5, [&](FIELD_MEDIUM& m) { m.lpBuffer = bytes; }),
                     [&](FIELD_MEDIUM&) { bytes[0] = 0xFF; },
                     [](const FIELD_MEDIUM& m) {
                         ASSERT_EQ(m.data_size, 5u);
                         EXPECT_EQ(std::memcmp(m.lpBuffer, "\1\2\3\4\5", 5), 0);
                     }});
    // A non-null pointer with size 0 is stored as no buffer at all, so the copy has a null
    // pointer.
    cases.push_back({"no bytes", make(FT_LPBYTE, 0, [&](FIELD_MEDIUM& m) { m.lpBuffer = bytes; }), nullptr,
                     [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(m.lpBuffer, nullptr);
                         EXPECT_EQ(m.data_size, 0u);
                     }});
    cases.push_back(
        {"control notes",
         make(FT_CEDIT, 0,
              [&](FIELD_MEDIUM& m) {
                  // Text and bitmap are both supplied, but the notes kind carries only the text,
                  // so the buffer comes out null with size 0.
                  m.customCtrl = {{1, 2, 3, 4}, 77, 0x50000000, controlText, bitmap, 3, FT_CEDITNOTES};
              }),
         [&](FIELD_MEDIUM&) { controlText[0] = u'N'; },
         [](const FIELD_MEDIUM& m) {
             const auto& c = m.customCtrl;
             EXPECT_EQ(c.rect.left + c.rect.top + c.rect.right + c.rect.bottom, 10);
             EXPECT_EQ(c.uId, 77u);
             EXPECT_EQ(c.dwStyle, 0x50000000u);
             EXPECT_EQ(c.type, FT_CEDITNOTES);
             EXPECT_EQ(text(c.controlText), u"notes");
             EXPECT_EQ(c.lpBuff, nullptr);
             EXPECT_EQ(c.dwBuffSize, 0u);
         }});
    cases.push_back({"control bitmap",
                     make(FT_CEDIT, 0,
                          [&](FIELD_MEDIUM& m) {
                              m.customCtrl = {{0, 0, 5, 5}, 1, 0, controlText, bitmap, 3, FT_CEDITBITMAP};
                          }),
                     [&](FIELD_MEDIUM&) { bitmap[0] = 0; },
                     [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(m.customCtrl.controlText, nullptr);
                         ASSERT_EQ(m.customCtrl.dwBuffSize, 3u);
                         // The escapes are octal: \11, \10 and \7 are the bytes 9, 8 and 7 that
                         // the array held before the scribble.
                         EXPECT_EQ(std::memcmp(m.customCtrl.lpBuff, "\11\10\7", 3), 0);
                     }});
    cases.push_back(
        {"font", make(FT_AMBRFONT, 3, [&](FIELD_MEDIUM& m) { m.pAmbrFont = &plainFont; }),
         [&](FIELD_MEDIUM&) { plainFont.lfHeight = 99; },
         [](const FIELD_MEDIUM& m) {
             // The 3 passed in is ignored; a font's size is fixed by its type.
             EXPECT_EQ(m.data_size, 92u);
             // The cast to a const reference makes it possible to take the address of the
             // temporary font, which lives until the whole comparison has finished.
             EXPECT_EQ(std::memcmp(m.pAmbrFont, &static_cast<const FIELD_FONT&>(font(u"Arial")), 92), 0);
         }});
    cases.push_back(
        {"no font", make(FT_AMBRFONT, 92, [](FIELD_MEDIUM&) {}), nullptr, [](const FIELD_MEDIUM& m) {
             EXPECT_EQ(m.pAmbrFont, nullptr);
             EXPECT_EQ(m.data_size, 0u);
         }});
    cases.push_back({"caption", make(FT_WATERMARK, 0, [&](FIELD_MEDIUM& m) { m.pWatermark = &watermark; }),
                     [&](FIELD_MEDIUM&) {
                         caption[0] = u'X';
                         watermark.nColor = 0;
                     },
                     [](const FIELD_MEDIUM& m) {
                         // The 32-bit layout: a 4-byte pointer, six 4-byte numbers and the 92-byte
                         // font, 4 + 24 + 92 = 120. With 64-bit pointers sizeof would give a
                         // larger number.
                         EXPECT_EQ(m.data_size, 120u);
                         const auto& w = *m.pWatermark;
                         EXPECT_EQ(text(w.lpszText), u"Caption");
                         EXPECT_EQ(w.bUse + w.bAllowSuspend + w.bSuspend, 2);
                         // Weighting one alignment by ten catches a swap: 2 and 3 give 23,
                         // exchanged they would give 32.
                         EXPECT_EQ(w.uiAlignHor * 10 + w.uiAlignVert, 23u);
                         EXPECT_EQ(w.nColor, 0x00FF00u);
                         EXPECT_EQ(std::u16string(w.WatermarkFont.lfFaceName), u"Tahoma");
                     }});
    cases.push_back({"signature font",
                     make(FT_SIGNFONT, 500, [&](FIELD_MEDIUM& m) { m.pFontData = &signFont; }),
                     [&](FIELD_MEDIUM&) {
                         // Overwrites the buffers behind the record, which a copy of the record
                         // alone would still share.
                         face[0] = u'X';
                         fontBytes[5] = 0;
                     },
                     [](const FIELD_MEDIUM& m) {
                         // The 500 passed in is dropped; the length of the font bytes travels in
                         // dwFontLength.
                         EXPECT_EQ(m.data_size, 0u);
                         EXPECT_EQ(text(m.pFontData->cFontName), u"Signature");
                         ASSERT_EQ(m.pFontData->dwFontLength, 6u);
                         EXPECT_EQ(m.pFontData->pFontData[5], 9);
                     }});
    cases.push_back({"object states", make(FT_OBJSTATES, 104, [&](FIELD_MEDIUM& m) { m.pStates = &states; }),
                     [&](FIELD_MEDIUM&) {
                         verified[0] = u'X';
                         states.objStateFont.lfWeight = 1;
                     },
                     [](const FIELD_MEDIUM& m) {
                         EXPECT_EQ(m.data_size, 0u);
                         EXPECT_EQ(text(m.pStates->lpszVerified), u"Verified");
                         EXPECT_EQ(text(m.pStates->lpszUnsigned), u"Unsigned");
                         EXPECT_EQ(text(m.pStates->lpszInvalid), u"Invalid");
                         EXPECT_EQ(std::memcmp(&m.pStates->objStateFont,
                                               &static_cast<const FIELD_FONT&>(font(u"Courier")), 92),
                                   0);
                     }});

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string name = u"field";
        ASSERT_EQ(fields->AddField(name.data(), &c.value), S_OK);
        name[0] = u'X';
        if (c.scribble)
            c.scribble(c.value);
        // The cases share one list and each appends its field, so the newest one is last. All are
        // named "field", so a lookup by name would find only the first.
        const ULONG index = count() - 1;
        for (int round = 0; round < 2; ++round) { // a freed copy does not touch the stored value
            FIELD_MEDIUM* out = nullptr;
            LPWSTR outName = nullptr;
            ASSERT_EQ(fields->GetFieldByIndex(index, &out, &outName), S_OK);
            EXPECT_EQ(text(outName), u"field");
            EXPECT_EQ(out->field_type, c.value.field_type);
            c.check(*out);
            freeMedium(out);
            CoTaskMemFree(outName);
        }
    }
}

TEST_F(FieldsObject, BitmapControlWithoutBytesIsKeptButCannotBeHandedOut) {
    WCHAR name[] = u"bitmap";
    FIELD_MEDIUM value{};
    value.field_type = FT_CEDIT;
    // The buffer pointer and its size stay zero from the initialisation. AddField takes such a
    // control, but copying it out fails in both getters.
    value.customCtrl.type = FT_CEDITBITMAP;
    ASSERT_EQ(fields->AddField(name, &value), S_OK);
    // Both start non-null, so a null seen afterwards shows that a failing getter cleared its
    // outputs.
    FIELD_MEDIUM* out = reinterpret_cast<FIELD_MEDIUM*>(1);
    LPWSTR outName = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(fields->GetFieldByIndex(0, &out, &outName), E_OUTOFMEMORY);
    EXPECT_EQ(outName, nullptr);
    ULONG index = 0;
    EXPECT_EQ(fields->GetFieldByName(name, &out, &index), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
}

TEST_F(FieldsObject, AnswersIMarshalThroughTheFreeThreadedMarshaler) {
    ComPtr<IMarshal> marshal;
    EXPECT_EQ(fields.as(marshal), S_OK);
    ComPtr<IFields> again;
    ASSERT_EQ(marshal.as(again), S_OK);
    // Asking the marshaler for IFields must lead back to the same object, as COM identity requires
    // of an aggregated part. Both local pointers are released before TearDown checks the module
    // count.
    EXPECT_EQ(again.get(), fields.get());
}

} // namespace
