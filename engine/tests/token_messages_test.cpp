// The messages of a failed token check: every id, and the missing types of every type set.
#include "corvane/engine/messages.h"
#include "corvane/engine/token_messages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kSuffix = "\nor have the security administrator modify the inkmark.";

std::string Text(UINT id) {
    return LoadEngineString(id);
}

struct MessageCase {
    int id;
    UINT text; // 0: none
    bool suffix;
    bool retry;
};

// Several ids share one text: 61677 and 61686 both give text 61686. Ids that are no message of
// their own, 61713 among them although its string exists, must empty the old text and give no
// retry.
TEST(TokenMessages, EveryIdGivesItsTextSuffixAndRetry) {
    const MessageCase cases[] = {
        {61677, 61686, true, true},   {61686, 61686, true, true},  {61680, 61683, true, false},
        {61683, 61683, true, false},  {61681, 61684, true, false}, {61684, 61684, true, false},
        {61685, 61685, true, true},   {61688, 61685, true, true},  {61689, 61685, true, true},
        {61687, 61713, true, false},  {61710, 61710, true, false}, {61711, 61711, false, false},
        {61712, 61712, false, false}, {61729, 61731, true, false}, {61731, 61731, true, false},
        {0, 0, false, false},         {61690, 0, false, false},    {61713, 0, false, false},
        {-1, 0, false, false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.id);
        CString text = "old";
        EXPECT_EQ(GetTokenMessage(c.id, 0, text), BOOL(c.retry));
        const std::string expected = c.text ? Text(c.text) + (c.suffix ? kSuffix : "") : "";
        EXPECT_EQ(std::string(text), expected);
    }
}

TEST(TokenMessages, NoValidTokenNamesTheMissingTypes) {
    // By type set 1..16; above 16 the demo bit counts as the processor serial number.
    const UINT byTypes[] = {61683, 61684, 61717, 61685, 61718, 61719, 61720, 61686,
                            61721, 61722, 61723, 61724, 61725, 61726, 61727, 61731};
    for (DWORD types = 0; types <= 31; ++types) {
        SCOPED_TRACE(types);
        // The table is indexed by the set minus 1. Above 16 the demo bit is replaced by bit 2: 17
        // becomes 3 and expects 61717, 31 becomes 15 and expects 61727. The demo bit alone stays
        // 16 and has the last entry, 61731.
        const DWORD folded = types > 16 ? ((types & ~16u) | 2u) : types;
        const UINT expected = folded ? byTypes[folded - 1] : 0;
        EXPECT_EQ(GetMissingTypesMessageId(types), expected);
        CString text;
        const BOOL retry = GetTokenMessage(61682, types, text);
        // Retry is expected when the set holds 4 or 8, alone or with others; the empty set has
        // neither text nor retry.
        EXPECT_EQ(retry, BOOL(expected && (types & 12) != 0));
        EXPECT_EQ(std::string(text), expected ? Text(expected) + kSuffix : "");
    }
    // Types no binding has name nothing.
    EXPECT_EQ(GetMissingTypesMessageId(32), 0u);
    // One unknown bit is enough to void the whole set, even beside the known 4.
    EXPECT_EQ(GetMissingTypesMessageId(0x80000004), 0u);
}

// Blanks and commas at the ends count, since the suffix is joined on without a separator: a
// trimmed string would change the finished message. Text 61716 is that suffix itself.
TEST(TokenMessages, TextsKeepTheirBlanksAndCommas) {
    EXPECT_EQ(Text(61716), kSuffix);
    EXPECT_EQ(Text(61728), "Missing token");
    EXPECT_EQ(Text(61713),
              "This inkmark is token-protected by smartcard\nHowever, a smartcard reader is not installed on "
              "your system.\nYou should either install a smartcard reader and  insert an authorized "
              "smartcard, ");
    EXPECT_TRUE(Text(61725).ends_with("\nor connect an authorized eToken to the USB port ,"));
    EXPECT_TRUE(Text(61721).ends_with("\nor connect an authorized eToken to the USB port "));
}

} // namespace
