// Typed passwords entering the engine: refused when a character has no byte in the ANSI code page, and
// carried so that the engine and a wide caller of the Security object agree on every password taken.
#include "corvane/base/text.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/password_text.h"
#include "keys_fixture.h"

#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// A wide password cannot reach the keys part as a CString folded by the code page.
template <class Password> constexpr bool kChecksPassword = requires(CUserData& data, Password password) {
    data.CheckPassword(password);
};
template <class Password>
constexpr bool kDeciphersWith = requires(CSign& sign, BYTE** key, DWORD* length, Password password) {
    sign.DecryptPrivateKey(key, length, password);
};
static_assert(kChecksPassword<LPCSTR> && !kChecksPassword<LPCWSTR>);
static_assert(kDeciphersWith<LPCSTR> && !kDeciphersWith<LPCWSTR>);

TEST(PasswordText, TypedPasswordsTakenOrRefused) {
    struct Row {
        std::u16string typed;
        const char* ansi; // null: refused
    };
    const Row rows[] = {
        {u"right", "right"},
        {u"", ""},
        {u"P\u00E4ssw\u00F6rd \u20AC\u2122", "P\xE4ssw\xF6rd \x80\x99"},
        {u"\u0081\u009D", "\x81\x9D"},
        {u"\u043F\u0430\u0440\u043E\u043B\u044C", nullptr},
        {u"pass\u0100", nullptr},
        {u"\U0001F511key", nullptr},
        {{u'a', char16_t(0xD800), u'b'}, nullptr},
    };
    for (const Row& row : rows) {
        const std::string utf8 = corvane::wideToUtf8(row.typed);
        for (const bool fromUtf8 : {false, true}) {
            CString password("before");
            const BOOL taken =
                fromUtf8 ? PasswordFromUtf8(utf8, &password) : PasswordFromWide(row.typed, &password);
            EXPECT_EQ(bool(taken), row.ansi != nullptr) << utf8 << (fromUtf8 ? " (UTF-8)" : " (wide)");
            EXPECT_EQ(password, CString(row.ansi ? row.ansi : "before")) << utf8;
        }
    }
    CString untouched("before");
    EXPECT_FALSE(PasswordFromUtf8("bad \xFF byte", &untouched));
    EXPECT_EQ(untouched, CString("before"));
}

// A password with letters beyond ASCII, taken by the engine, opens the key for a wide caller of the
// Security object giving the same characters.
TEST_F(KeysTest, EngineAndWideCallersAgreeOnACodePagePassword) {
    const std::u16string typed = u"P\u00E4ssw\u00F6rd \u20AC";
    CString password;
    ASSERT_TRUE(PasswordFromWide(typed, &password));
    CSign sign;
    sign.SetErrorHolder(context.get());
    ASSERT_TRUE(sign.CreateKeys(password, privateKey.data(), DWORD(privateKey.size()), 0));

    std::u16string wide = typed;
    BYTE* input = const_cast<BYTE*>(sign.GetEncipheredKey());
    ULONG inputLength = sign.GetEncipheredKeyLength();
    BYTE* plain = nullptr;
    ULONG plainLength = 0;
    ASSERT_EQ(Security()->DecryptData(wide.data(), nullptr, 0, 1, &input, &inputLength, &plain, &plainLength),
              S_OK);
    EXPECT_EQ(Bytes(plain, plain + plainLength), privateKey);
    CoTaskMemFree(plain);
}

} // namespace
