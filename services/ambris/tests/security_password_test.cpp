// Passwords the Security object takes: text whose every character the ANSI code page holds, as the engine
// carries passwords. One with a character the code page lacks is refused, never folded into '?'.
#include "corvane/services/results.h"
#include "security_fixture.h"

#include <gtest/gtest.h>

using namespace corvane::services::testing;

namespace {

TEST_F(SecurityObject, PasswordsOutsideTheCodePageAreRefused) {
    const auto keys = withKeys();
    ISecurity* security = keys.first.get();
    const Bytes plain(64, 'k');
    Bytes storedKey(1172, 7);
    std::u16string text = u"text";
    BYTE code[] = {1, 2, 3};
    struct Row {
        std::u16string password;
        bool taken;
    };
    const Row rows[] = {
        {u"right", true},
        {u"P\u00E4ssw\u00F6rd \u20AC\u2122", true},
        {u"\u0081\u008D\u008F\u0090\u009D", true}, // the five bytes the code page leaves undefined
        {u"\u043F\u0430\u0440\u043E\u043B\u044C", false},
        {u"\u0441\u0435\u043A\u0440\u0435\u0442", false},
        {u"pass\u0100", false}, // no "best fit" to 'A'
        {u"\U0001F511key", false},
        {{u'a', char16_t(0xD800), u'b'}, false},
    };
    for (const Row& row : rows) {
        const char16_t* password = row.password.c_str();
        if (row.taken) {
            const auto enciphered = cipher(security, true, {plain}, password);
            ASSERT_EQ(enciphered.size(), 1u);
            EXPECT_EQ(cipher(security, false, enciphered, password), std::vector<Bytes>{plain});
            continue;
        }
        EXPECT_TRUE(cipher(security, true, {plain}, password, AMBR_SEC_E_BAD_ARGUMENT).empty());
        EXPECT_TRUE(cipher(security, false, {plain}, password, AMBR_SEC_E_BAD_ARGUMENT).empty());
        std::u16string pass = row.password;
        BYTE* signature = nullptr;
        ULONG length = 0;
        EXPECT_EQ(security->SignText(pass.data(), text.data(), storedKey.data(), ULONG(storedKey.size()),
                                     code, sizeof code, &signature, &length),
                  AMBR_SEC_E_BAD_ARGUMENT);
        EXPECT_EQ(signature, nullptr);
    }
}

} // namespace
