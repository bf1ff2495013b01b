/*
 * Tests how command lines are split into words, in two forms. splitCommandLine is checked one way
 * against Windows-style lines, while quoteStoredCommand and splitStoredCommand are checked as
 * inverses of each other over one table.
 */
#include "corvane/base/process.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules) {
    struct Case {
        const char* line;
        Args expected;
    };
    // Before a quote, each pair of backslashes gives one, and an odd one left over makes the quote
    // literal: three and a quote give one backslash and a quote character. Inside quotes, a
    // doubled quote gives one quote character.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b  ", {"prog", "a", "b"}},
        {"prog\ta\t\tb", {"prog", "a", "b"}},
        // The program name: quotes group, backslashes are plain.
        {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
        {R"("C:\a b"\c.exe x)", {R"(C:\a b\c.exe)", "x"}},
        {R"(C:\dir\ "quoted")", {R"(C:\dir\)", "quoted"}},
        {R"(C:\dir\"x y" z)", {R"(C:\dir\x y)", "z"}},
        // Quotes in arguments.
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p a" "b)", {"p", "a b"}},
        {R"(p "")", {"p", ""}},
        {R"(p "" "")", {"p", "", ""}},
        {R"(p "a""b")", {"p", "a\"b"}},
        {R"(p """")", {"p", "\""}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        // Backslashes: literal unless they precede a quote.
        {R"(p a\b c\\d)", {"p", R"(a\b)", R"(c\\d)"}},
        {R"(p a\"b)", {"p", "a\"b"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\\\"b")", {"p", R"(a\\b)"}},
        {R"(p "c:\dir\\" next)", {"p", R"(c:\dir\)", "next"}},
        {R"(p trailing\)", {"p", R"(trailing\)"}},
        // As the installer writes them: quoted paths with blanks, switches.
        {R"(regsvr32.exe /s "C:\PROGRA~1\Ostrel\AmbrIS.dll")",
         {"regsvr32.exe", "/s", R"(C:\PROGRA~1\Ostrel\AmbrIS.dll)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::splitCommandLine(c.line), c.expected) << c.line;
}

// A stored command reads back word for word, whatever its words hold; its program is always quoted.
TEST(CommandLine, StoredCommandsReadBackWhole) {
    struct Case {
        Args words;
        const char* stored;
    };
    // A trailing backslash is doubled in storage, or it would escape the closing quote. Later
    // words are quoted only when needed, as with a blank or an empty word. Unlike in
    // splitCommandLine, backslash escapes count in the program word too.
    const Case cases[] = {
        {{"/opt/corvane/CorvaSRV.exe"}, R"("/opt/corvane/CorvaSRV.exe")"},
        {{"/opt/Corvane Suite/CorvaSRV.exe"}, R"("/opt/Corvane Suite/CorvaSRV.exe")"},
        {{"/tmp/a \"quoted\" folder/x"}, R"("/tmp/a \"quoted\" folder/x")"},
        {{"/tmp/ends\\", "a b", "plain", ""}, R"("/tmp/ends\\" "a b" plain "")"},
        {{"/tmp/back\\\"slash"}, R"("/tmp/back\\\"slash")"},
        {{"/tmp/tab\there"}, "\"/tmp/tab\there\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(corvane::quoteStoredCommand(c.words), c.stored);
        EXPECT_EQ(corvane::splitStoredCommand(c.stored), c.words) << c.stored;
    }
}

} // namespace
