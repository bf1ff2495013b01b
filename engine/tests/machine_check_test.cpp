// The machine check over a table of this computer's tokens that the test sets, the bindings' values
// enciphered under the signer's password, and the event texts of the tokens found.
#include "corvane/com/memory.h"
#include "corvane/engine/string_ids.h"
#include "service_modules.h"
#include "token_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// This computer's tokens as the test sets them: a value, or a failed read with its reason.
struct LocalToken {
    // A set value is a successful read, even when its bytes are empty; nullopt is a failed read,
    // and only then does reason count.
    std::optional<Bytes> value;
    int reason = 0;
};

// State behind the fake readers. Reads are counted per token type, so a test can tell a value that
// was read once and kept from one that was asked for again.
struct FakeMachine {
    std::map<DWORD, LocalToken> tokens;
    std::map<DWORD, int> reads;
};

// The readers capture nothing, so they reach their table through this one object. It outlives a
// test, which is why both fixtures assign it anew in SetUp.
FakeMachine machine;

// Plays one reader call from the table. Length is a template parameter because two readers report
// it as DWORD and the other three as int.
template <class Length> BOOL ReadFake(DWORD type, BYTE** value, Length* length, int* reason) {
    // Counted before the outcome is known, so failed reads are counted too.
    ++machine.reads[type];
    // A type the test did not set gets a default entry here: no value and reason 0. It therefore
    // reads as a failure that gives no reason.
    const LocalToken& token = machine.tokens[type];
    if (reason)
        *reason = token.value ? 0 : token.reason;
    // A failed read leaves the value and length outputs as the caller had them.
    if (!token.value)
        return FALSE;
    *value = static_cast<BYTE*>(CoTaskMemAlloc(token.value->size() + 1));
    // The block is one byte longer than the token, so an empty token still asks for a block of one
    // byte. The reported length leaves that byte out.
    std::copy(token.value->begin(), token.value->end(), *value);
    *length = Length(token.value->size());
    return TRUE;
}

// The entries are matched to the reader slots by position. The first two readers have no reason
// output and pass nullptr for it; the processor reader ignores its BOOL.
constexpr TokenReaders kFakeReaders = {
    [](BYTE** v, DWORD* l) { return ReadFake(TOKEN_PRODUCT_ID, v, l, nullptr); },
    [](BYTE** v, DWORD* l) { return ReadFake(TOKEN_PSN_DEMO, v, l, nullptr); },
    [](BYTE** v, int* l, int* r, BOOL) { return ReadFake(TOKEN_PROCESSOR_SERIAL, v, l, r); },
    [](BYTE** v, int* l, int* r) { return ReadFake(TOKEN_SMARTCARD, v, l, r); },
    [](BYTE** v, int* l, int* r) { return ReadFake(TOKEN_ETOKEN, v, l, r); },
};

class MachineCheck : public ::testing::Test {
protected:
    // The sources_ member is built with the fixture, before SetUp runs, so the fake readers are
    // installed while it is alive.
    void SetUp() override {
        machine = {};
        CurrentTokenSources().readers = kFakeReaders;
    }

    ScopedTokenSources sources_;
};

// The closing NUL belongs to the value: 23 characters and the NUL make 24 bytes to compare.
const Bytes kProductId = WithNul("12345-678-9012345-67890");
const Bytes kSerial = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
const Bytes kCard = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
const Bytes kEToken = {0xE1, 0xE2, 0xE3, 0xE4};
const Bytes kOther = {0x99};

struct Binding {
    DWORD type;
    Bytes value;
};

// One row: the list to check, the machine it meets and what CheckTokens must leave behind.
struct CheckCase {
    const char* name;
    DWORD matchMode;
    std::vector<Binding> bindings;
    std::map<DWORD, LocalToken> tokens;
    BOOL passes;
    // Bits of the types that matched, expected on failure as well: a check that fails at the
    // processor still reports the product ID it found.
    DWORD foundTypes;
    int messageId;
    std::vector<bool> found; // per binding
    // Expected read counts, compared only for the types listed. To state that a type is not read,
    // list it with 0, as the row without a library does for the eToken.
    std::map<DWORD, int> reads;
};

// Runs each row on a new list and a new machine, then compares the result, both outputs, the found
// marks and the listed read counts.
TEST_F(MachineCheck, TheCheckMatrix) {
    constexpr DWORD kAny = CCardNumberList::kFindAnyToken;
    constexpr DWORD kEach = CCardNumberList::kFindEveryType;
    const LocalToken noCard{std::nullopt, int(ids::kNoCardInReader)};
    const LocalToken noLibrary{std::nullopt, int(ids::kPsnStep1)};
    // With kAny one match is enough, and a failure gives kNoValidToken whatever reason a reader
    // wrote. With kEach each bound type needs a match, and the message comes from the missing
    // type: the reader's reason if it gave one, otherwise a message for that type. A differing
    // value lets the walk go on, so the eToken is still found behind two mismatches, while the
    // failed processor read ends it before the eToken is read.
    const CheckCase cases[] = {
        {"no card, but the processor matches the second binding",
         kAny,
         {{TOKEN_SMARTCARD, kCard}, {TOKEN_PROCESSOR_SERIAL, kSerial}},
         {{TOKEN_SMARTCARD, noCard}, {TOKEN_PROCESSOR_SERIAL, {kSerial}}},
         TRUE,
         TOKEN_PROCESSOR_SERIAL,
         0,
         {false, true},
         {{TOKEN_SMARTCARD, 1}, {TOKEN_PROCESSOR_SERIAL, 1}}},
        {"nothing matches: the reader's reason gives way",
         kAny,
         {{TOKEN_PROCESSOR_SERIAL, kSerial}, {TOKEN_SMARTCARD, kCard}},
         {{TOKEN_SMARTCARD, noCard}, {TOKEN_PROCESSOR_SERIAL, {kOther}}},
         FALSE,
         0,
         int(ids::kNoValidToken),
         {false, false},
         {{TOKEN_SMARTCARD, 1}, {TOKEN_PROCESSOR_SERIAL, 1}}},
        {"the first match ends the walk",
         kAny,
         {{TOKEN_PRODUCT_ID, kProductId}, {TOKEN_ETOKEN, kEToken}},
         {{TOKEN_PRODUCT_ID, {kProductId}}, {TOKEN_ETOKEN, {kEToken}}},
         TRUE,
         TOKEN_PRODUCT_ID,
         0,
         {true, false},
         {{TOKEN_PRODUCT_ID, 1}}},
        {"each type: the processor differs",
         kEach,
         {{TOKEN_PRODUCT_ID, kProductId}, {TOKEN_PROCESSOR_SERIAL, kSerial}},
         {{TOKEN_PRODUCT_ID, {kProductId}}, {TOKEN_PROCESSOR_SERIAL, {kOther}}},
         FALSE,
         TOKEN_PRODUCT_ID,
         int(ids::kPsnMissing),
         {true, false},
         {}},
        {"each type: no library stops the walk with its reason",
         kEach,
         {{TOKEN_PRODUCT_ID, kProductId}, {TOKEN_PROCESSOR_SERIAL, kSerial}, {TOKEN_ETOKEN, kEToken}},
         {{TOKEN_PRODUCT_ID, {kProductId}}, {TOKEN_PROCESSOR_SERIAL, noLibrary}, {TOKEN_ETOKEN, {kEToken}}},
         FALSE,
         TOKEN_PRODUCT_ID,
         int(ids::kPsnStep1),
         {true, false, false},
         {{TOKEN_ETOKEN, 0}}},
        {"each type: every type found",
         kEach,
         {{TOKEN_SMARTCARD, kCard}, {TOKEN_ETOKEN, kEToken}},
         {{TOKEN_SMARTCARD, {kCard}}, {TOKEN_ETOKEN, {kEToken}}},
         TRUE,
         TOKEN_SMARTCARD | TOKEN_ETOKEN,
         0,
         {true, true},
         {}},
        {"each type: a missing product ID has its own message",
         kEach,
         {{TOKEN_PRODUCT_ID, kProductId}},
         {},
         FALSE,
         0,
         int(ids::kCantGetProductId),
         {false},
         {}},
        {"any token: a missing product ID has none",
         kAny,
         {{TOKEN_PRODUCT_ID, kProductId}},
         {},
         FALSE,
         0,
         int(ids::kNoValidToken),
         {false},
         {}},
        {"each type: no demo value",
         kEach,
         {{TOKEN_PSN_DEMO, kProductId}},
         {},
         FALSE,
         0,
         int(ids::kCantGetPsnDemo),
         {false},
         {}},
        {"each type: the eToken's reason stays",
         kEach,
         {{TOKEN_SMARTCARD, kCard}, {TOKEN_ETOKEN, kEToken}},
         {{TOKEN_SMARTCARD, {kCard}}, {TOKEN_ETOKEN, {std::nullopt, int(ids::kCantGetEToken)}}},
         FALSE,
         TOKEN_SMARTCARD,
         int(ids::kCantGetEToken),
         {true, false},
         {}},
        {"each type: the first missing type by bit order",
         kEach,
         {{TOKEN_PSN_DEMO, kOther}, {TOKEN_SMARTCARD, kOther}, {TOKEN_ETOKEN, kEToken}},
         {{TOKEN_PSN_DEMO, {kProductId}}, {TOKEN_SMARTCARD, {kCard}}, {TOKEN_ETOKEN, {kEToken}}},
         FALSE,
         TOKEN_ETOKEN,
         int(ids::kSmartcardMissing),
         {false, false, true},
         {}},
        {"two bindings of one type: read once, the second matches",
         kAny,
         {{TOKEN_PROCESSOR_SERIAL, kOther}, {TOKEN_PROCESSOR_SERIAL, kSerial}},
         {{TOKEN_PROCESSOR_SERIAL, {kSerial}}},
         TRUE,
         TOKEN_PROCESSOR_SERIAL,
         0,
         {false, true},
         {{TOKEN_PROCESSOR_SERIAL, 1}}},
        {"a failed read is not asked again",
         kAny,
         {{TOKEN_SMARTCARD, kCard}, {TOKEN_SMARTCARD, kOther}},
         {{TOKEN_SMARTCARD, noCard}},
         FALSE,
         0,
         int(ids::kNoValidToken),
         {false, false},
         {{TOKEN_SMARTCARD, 1}}},
        {"an empty stored value never matches an empty local one",
         kAny,
         {{TOKEN_PROCESSOR_SERIAL, {}}},
         {{TOKEN_PROCESSOR_SERIAL, {Bytes{}}}},
         FALSE,
         0,
         int(ids::kNoValidToken),
         {false},
         {}},
        {"a shorter value with the same first bytes",
         kAny,
         {{TOKEN_ETOKEN, {0xE1, 0xE2}}},
         {{TOKEN_ETOKEN, {kEToken}}},
         FALSE,
         0,
         int(ids::kNoValidToken),
         {false},
         {}},
        {"a type no reader reads ends a check of each type",
         kEach,
         {{TOKEN_PRODUCT_ID, kProductId}, {32, kOther}},
         {{TOKEN_PRODUCT_ID, {kProductId}}},
         FALSE,
         TOKEN_PRODUCT_ID,
         int(ids::kNoValidToken),
         {true, false},
         {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces tokens and counts together; counts left from the row before would spoil the
        // comparison at the end.
        machine = {c.tokens, {}};
        CCardNumberList list;
        list.SetMatchMode(c.matchMode);
        for (const Binding& b : c.bindings)
            list.Add(NewBinding(b.type, b.value));
        // Neither start value is an expected result, so a 0 found afterwards must have been
        // written by CheckTokens.
        DWORD found = 0xAA;
        int message = 0x55;
        // Without a password and with FALSE the bindings' values are compared as they stand, with
        // no deciphering and no Security object.
        EXPECT_EQ(list.CheckTokens(&found, &message, nullptr, FALSE), c.passes);
        EXPECT_EQ(found, c.foundTypes);
        EXPECT_EQ(message, c.messageId);
        // The list walks by its own cursor, so found needs one entry per binding in the order they
        // were added; a longer row would step past the last binding.
        list.MoveFirst();
        for (const bool expected : c.found) {
            EXPECT_EQ(list.GetCurrent()->IsFound(), expected);
            list.MoveNext();
        }
        // Indexing gives 0 for a type that was never read, which is what an expected count of 0
        // relies on.
        for (const auto& [type, count] : c.reads)
            EXPECT_EQ(machine.reads[type], count) << "reads of type " << type;
    }
}

// Bindings of type 0 ask for no token, so a list of them passes just like an empty one.
TEST_F(MachineCheck, AListWithoutTypesPassesWithoutReadingOrTouchingTheOutputs) {
    CCardNumberList empty;
    CCardNumberList untyped;
    untyped.Add(NewBinding(0, kOther));
    untyped.Add(NewBinding(0, kSerial));
    // Both lists lack a security context, yet deciphering is requested: the answer for a list
    // without types has to come before the Security object is needed.
    for (CCardNumberList* list : {&empty, &untyped}) {
        DWORD found = 0xAA;
        int message = 0x55;
        EXPECT_TRUE(list->CheckTokens(&found, &message, "pw", TRUE)) << "no Security object needed either";
        EXPECT_EQ(found, 0xAAu);
        EXPECT_EQ(message, 0x55);
    }
    // ReadFake adds an entry on each call, so an empty map means that no reader ran at all.
    EXPECT_TRUE(machine.reads.empty());
}

// The counterpart of the list without types: one typed binding is enough to make the Security
// object necessary. The check then fails before any token is read and leaves both outputs alone.
TEST_F(MachineCheck, DecipheringNeedsASecurityObject) {
    CCardNumberList list;
    list.Add(NewBinding(TOKEN_ETOKEN, kEToken));
    DWORD found = 0xAA;
    int message = 0x55;
    EXPECT_FALSE(list.CheckTokens(&found, &message, "pw", TRUE));
    EXPECT_EQ(found, 0xAAu);
    EXPECT_EQ(message, 0x55);
    EXPECT_TRUE(machine.reads.empty());
}

// The found marks are set by hand here, so the texts are tested apart from the check that normally
// sets them.
TEST_F(MachineCheck, EventTextsOfTheFoundBindings) {
    CCardNumberList list;
    list.Add(NewBinding(TOKEN_SMARTCARD, kCard, "blue card"));
    list.Add(NewBinding(TOKEN_ETOKEN, kOther, "key"));
    list.Add(NewBinding(TOKEN_PRODUCT_ID, kProductId, "home"));
    // Old content shows that a build with nothing found empties the text as well as returning
    // FALSE.
    CString text("stale");
    EXPECT_FALSE(list.BuildEventText(text)) << "nothing found yet";
    EXPECT_TRUE(text.IsEmpty());
    // Marks the first and last bindings. The eToken between them stays unmarked, so its type or
    // its description \"key\" in a text would show that the marks were ignored.
    list.MoveFirst();
    list.GetCurrent()->SetFound();
    list.MoveLast();
    list.GetCurrent()->SetFound();

    // Entries are joined by commas in list order. With values, only the last four characters stay
    // readable: kCard ends in the bytes C7 C8, and the product ID in 7890, its NUL not shown.
    const struct {
        DWORD detail;
        const char* text;
    } details[] = {
        {CCardNumberList::kEventTypes, "Smartcard Serial #,Windows Product ID"},
        {CCardNumberList::kEventDescriptions, "blue card,home"},
        {CCardNumberList::kEventDescriptionsAndValues,
         "blue card:************C7C8,home:*******************7890"},
    };
    for (const auto& d : details) {
        list.SetEventDetail(d.detail);
        EXPECT_TRUE(list.BuildEventText(text));
        EXPECT_EQ(text.str(), d.text);
    }
}

// The same over the Security object: values enciphered under the signer's password.
class EncipheredCheck : public SecuredContextTest {
protected:
    // The base SetUp runs first, before its context is handed to the two lists.
    void SetUp() override {
        SecuredContextTest::SetUp();
        // The machine holds exactly the values of plain_, so a failed check comes from how the
        // stored values decipher and not from a missing token.
        machine = {{{TOKEN_PRODUCT_ID, {kProductId}}, {TOKEN_ETOKEN, {kEToken}}}, {}};
        CurrentTokenSources().readers = kFakeReaders;
        plain_.SetSecurityContext(context.get());
        // The flags 0x20 and the description are there to be found again after enciphering; the
        // list's own flags, set to 0 below, are a separate value.
        plain_.Add(NewBinding(TOKEN_PRODUCT_ID, kProductId, "home", 0x20));
        plain_.Add(NewBinding(TOKEN_ETOKEN, kEToken, "key"));
        plain_.SetMatchMode(CCardNumberList::kFindEveryType);
        plain_.SetEventDetail(CCardNumberList::kEventDescriptions);
        plain_.SetFlags(0);
        stored_.SetSecurityContext(context.get());
    }

    ScopedTokenSources sources_;
    CCardNumberList plain_;
    CCardNumberList stored_;
};

// EncryptTo is called on the list that receives the result and takes the plain list as its
// argument. DecryptTo goes the other way: it is called on the enciphered list and fills its
// argument.
TEST_F(EncipheredCheck, AListEncipheredUnderOnePasswordPassesWithItAndNoOther) {
    ASSERT_TRUE(stored_.EncryptTo(&plain_, "alpha"));
    ASSERT_EQ(stored_.GetCount(), 2);
    EXPECT_EQ(stored_.GetMatchMode(), CCardNumberList::kFindEveryType);
    EXPECT_EQ(stored_.GetEventDetail(), CCardNumberList::kEventDescriptions);
    EXPECT_EQ(stored_.GetFlags(), 0u);
    stored_.MoveFirst();
    EXPECT_EQ(stored_.GetCurrent()->GetFlags(), 0x20u);
    EXPECT_EQ(stored_.GetCurrent()->GetDescription().str(), "home");
    EXPECT_NE(ValueOf(*stored_.GetCurrent()), kProductId) << "stored enciphered";

    struct Case {
        const char* password;
        BOOL passes;
    };
    // The second \"alpha\" shows that the failed checks before it left the stored values usable.
    const Case cases[] = {{"alpha", TRUE}, {"bravo", FALSE}, {nullptr, FALSE}, {"", FALSE}, {"alpha", TRUE}};
    for (const Case& c : cases) {
        DWORD found = 0;
        int message = 0;
        EXPECT_EQ(stored_.CheckTokens(&found, &message, c.password, TRUE), c.passes)
            << (c.password ? c.password : "(null)");
        // A wrong password has no message of its own. The values just decipher to something else,
        // and the check names the product ID as the missing type.
        EXPECT_EQ(message, c.passes ? 0 : int(ids::kProductIdMissing));
    }
    // The plain list does not pass as enciphered values either.
    DWORD found = 0;
    int message = 0;
    // Deciphering changes values that were never enciphered, so they no longer match the machine
    // even though they equal its tokens.
    EXPECT_FALSE(plain_.CheckTokens(&found, &message, "alpha", TRUE));
}

TEST_F(EncipheredCheck, DecipheringGivesThePlainValuesOnlyUnderTheSamePassword) {
    ASSERT_TRUE(stored_.EncryptTo(&plain_, "alpha"));
    CCardNumberList other;
    other.SetSecurityContext(context.get());
    ASSERT_TRUE(other.EncryptTo(&plain_, "bravo"));
    stored_.MoveFirst();
    other.MoveFirst();
    // The same plain value under two passwords must give different stored bytes.
    EXPECT_NE(ValueOf(*stored_.GetCurrent()), ValueOf(*other.GetCurrent()));

    CCardNumberList deciphered;
    ASSERT_TRUE(stored_.DecryptTo(&deciphered, "alpha"));
    // Comparing whole records covers more than one binding's value: anything Store writes has to
    // come back as it was.
    EXPECT_EQ(Store(deciphered), Store(plain_));
    // TRUE does not mean that the password was right. The call succeeds with \"bravo\" too and
    // replaces what deciphered held, only with other bytes.
    ASSERT_TRUE(stored_.DecryptTo(&deciphered, "bravo"));
    deciphered.MoveFirst();
    EXPECT_NE(ValueOf(*deciphered.GetCurrent()), kProductId);

    // A list deciphered into itself.
    ASSERT_TRUE(stored_.DecryptTo(&stored_, "alpha"));
    // With source and target the same list, the values must be taken before the target is emptied,
    // or nothing would be left to decipher.
    EXPECT_EQ(Store(stored_), Store(plain_));
}

// Covers two kinds of failure. A missing context or a source that is null or empty is refused up
// front; a binding that cannot be enciphered is met only after the target has begun to change.
TEST_F(EncipheredCheck, WhatCannotBeEncipheredChangesNothingOrLeavesNoBindings) {
    CCardNumberList noContext;
    noContext.Add(NewBinding(TOKEN_ETOKEN, kOther));
    EXPECT_FALSE(noContext.EncryptTo(&plain_, "alpha"));
    EXPECT_EQ(noContext.GetCount(), 1) << "nothing changed";

    CCardNumberList empty;
    stored_.Add(NewBinding(TOKEN_ETOKEN, kOther));
    EXPECT_FALSE(stored_.EncryptTo(&empty, "alpha"));
    EXPECT_FALSE(stored_.EncryptTo(nullptr, "alpha"));
    EXPECT_EQ(stored_.GetCount(), 1) << "nothing changed";

    // The two bindings before this one can be enciphered, yet the target ends up empty: a partly
    // enciphered list is not kept.
    plain_.Add(NewBinding(TOKEN_SMARTCARD, {}, "no value"));
    EXPECT_FALSE(stored_.EncryptTo(&plain_, "alpha"));
    EXPECT_TRUE(stored_.IsEmpty());
    // The test sets this mode on plain_ only, so stored_ has it from the failed call.
    EXPECT_EQ(stored_.GetMatchMode(), CCardNumberList::kFindEveryType)
        << "the options are taken all the same";
}

} // namespace
