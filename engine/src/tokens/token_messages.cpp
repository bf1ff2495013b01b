// The messages of a failed token check.
#include "corvane/engine/token_messages.h"

#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace corvane::engine::ids;

// Finds the text for a failed token check by its id in kMessages; a row without a text of its own
// takes one from kMissingTypes by the set of token types. The result of GetTokenMessage is the
// retry answer, not a sign that a text was found: kPsnTurnedOff fills the text and still returns
// FALSE. Callers must look at the text itself, which is empty when there is none.
constexpr DWORD kSmartcardType = 4;
constexpr DWORD kETokenType = 8;
constexpr DWORD kDemoType = 16;
constexpr DWORD kProcessorType = 2;

// By type set 1..16.
constexpr UINT kMissingTypes[] = {
    kProductIdMissing,
    kPsnMissing,
    61717,
    kSmartcardMissing,
    61718,
    61719,
    61720,
    kETokenMissing,
    61721,
    61722,
    61723,
    61724,
    61725,
    61726,
    61727,
    kPsnDemoMissing,
};

struct TokenMessage {
    int ids[3]; // unused places are 0
    UINT text;  // 0: told by the token types
    bool suffix;
    bool retry;
};

constexpr TokenMessage kMessages[] = {
    {{kCantGetEToken, kETokenMissing}, kETokenMissing, true, true},
    {{kCantGetProductId, kProductIdMissing}, kProductIdMissing, true, false},
    {{kPsnFailed, kPsnMissing}, kPsnMissing, true, false},
    {{kNoValidToken}, 0, true, false},
    {{kSmartcardMissing, kNoCardInReader, kUnreadableCard}, kSmartcardMissing, true, true},
    {{kNoSmartcardReader}, kSmartcardWithoutReader, true, false},
    {{kPsnTurnedOff}, kPsnTurnedOff, true, false},
    {{kPsnStep1}, kPsnStep1, false, false},
    {{kPsnStep2}, kPsnStep2, false, false},
    {{kCantGetPsnDemo, kPsnDemoMissing}, kPsnDemoMissing, true, false},
};

} // namespace

UINT GetMissingTypesMessageId(DWORD types) {
    // In a mixed set the demo bit is counted as the processor bit, to stay within the table: 16 +
    // 4 becomes 2 + 4 = 6, the sixth entry. 16 alone keeps its own entry.
    if (types > kDemoType)
        types = (types & ~kDemoType) | kProcessorType;
    return types >= 1 && types <= std::size(kMissingTypes) ? kMissingTypes[types - 1] : 0;
}

BOOL GetTokenMessage(int id, DWORD tokenTypes, CString& out) {
    out = CString();
    // Unused id places are 0, so id 0 would otherwise match the first row.
    if (id == 0)
        return FALSE;
    for (const TokenMessage& message : kMessages) {
        if (std::find(std::begin(message.ids), std::end(message.ids), id) == std::end(message.ids))
            continue;
        const UINT text = message.text ? message.text : GetMissingTypesMessageId(tokenTypes);
        // A type set that names no token has nothing to tell.
        if (!text)
            return FALSE;
        out = CString(LoadEngineString(text));
        if (message.suffix)
            out += LoadEngineString(kModifyInkmarkSuffix);
        // For a text chosen by types, type set 5 gives TRUE because it contains 4, and 3 gives
        // FALSE.
        return message.text ? message.retry : (tokenTypes & (kSmartcardType | kETokenType)) != 0;
    }
    return FALSE;
}
