// The sign-policy text: its values, the parts that apply, and what a malformed text from a certificate
// gives.
#include "corvane/engine/sign_policy.h"

#include <gtest/gtest.h>

namespace {

// The organisation's half closes with ~ after 51 characters; the signer's half has no LetSigner
// item and closes with # after 39, which makes 90.
constexpr const char* kDefaultPolicy = "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~"
                                       "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,#";

std::string Build(const SignPolicyValues& v) {
    return BuildSignPolicyOrganisationPart(v) + BuildSignPolicySignerPart(v);
}

TEST(SignPolicy, DefaultsBuildTheDefaultText) {
    EXPECT_EQ(Build(SignPolicyValues{}), kDefaultPolicy);
    EXPECT_EQ(std::string(kDefaultPolicy).size(), 90u);
    EXPECT_EQ(ParseSignPolicy(kDefaultPolicy, false), SignPolicyValues{});
}

TEST(SignPolicy, EveryValidValueSurvivesBuildAndParse) {
    for (int doc = 0; doc <= 1; ++doc)
        for (int norm = 1; norm <= 2; ++norm)
            for (int foot = 0; foot <= 2; ++foot)
                for (int header = 0; header <= 2; ++header)
                    for (int footer = 0; footer <= 2; ++footer)
                        for (int letSigner = 0; letSigner <= 1; ++letSigner) {
                            // Build writes the same five items into both halves, so the two parses
                            // must agree whichever half they read; LetSigner comes from the
                            // organisation's half in either case.
                            const SignPolicyValues v{doc, norm, foot, header, footer, letSigner};
                            const std::string text = Build(v);
                            ASSERT_EQ(ParseSignPolicy(text, false), v) << text;
                            ASSERT_EQ(ParseSignPolicy(text, true), v) << text;
                        }
}

TEST(SignPolicy, TheSignersPartIsReadOnlyWhenTheOrganisationLetsIt) {
    const char* letting =
        "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:1,~Doc:1,Norm:2,Foot:2,Header:1,Footer:2,#";
    // Foot:1 in the organisation's half is not the default 0, so the expected result tells reading
    // that half apart from falling back to the defaults.
    const char* forbidding =
        "Doc:0,Norm:1,Foot:1,Header:0,Footer:0,LetSigner:0,~Doc:1,Norm:2,Foot:2,Header:1,Footer:2,#";
    EXPECT_EQ(ParseSignPolicy(letting, true), (SignPolicyValues{1, 2, 2, 1, 2, 1}));
    EXPECT_EQ(ParseSignPolicy(letting, false), (SignPolicyValues{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(ParseSignPolicy(forbidding, true), (SignPolicyValues{0, 1, 1, 0, 0, 0}));
    // Letting without a signer's part leaves every item at its default.
    EXPECT_EQ(ParseSignPolicy("Doc:1,Norm:2,LetSigner:1,", true), (SignPolicyValues{0, 1, 0, 0, 0, 1}));
}

// The expected values stand in the order Doc, Norm, Foot, Header, Footer, LetSigner; empty braces
// mean the defaults 0, 1, 0, 0, 0, 0.
struct MalformedCase {
    const char* policy;
    SignPolicyValues values;
};

TEST(SignPolicy, AValueOutsideItsDigitsOrATagEndingTheTextGivesTheDefault) {
    // One character after the tag decides: Doc:11 gives 1 and Norm:22 gives 2, while Norm:3 falls
    // back to 1 without disturbing its neighbours. The bytes \xff and \x80 are negative where char
    // is signed, so they have to be refused from below the digits as well.
    const MalformedCase cases[] = {
        {"", {}},
        {"Doc:", {}},
        {"Norm:", {}},
        {"Doc:x,Norm:;,Foot:~,Header:-,Footer:/,LetSigner:#,~", {}},
        {"Doc:2,Norm:0,Foot:3,Header:9,Footer:7,LetSigner:2,~", {}},
        {"Doc:1,Norm:3,Foot:2,Header:2,Footer:2,LetSigner:1,~", {1, 1, 2, 2, 2, 1}},
        {"Doc:11,Norm:22,", {1, 2, 0, 0, 0, 0}},
        {"LetSigner:1,Footer:2", {0, 1, 0, 0, 2, 1}},
        {"Footer:1,Foot:", {0, 1, 0, 0, 1, 0}},
        {"Doc:\xff,Norm:\x80", {}},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.policy);
        const SignPolicyValues parsed = ParseSignPolicy(c.policy, false);
        EXPECT_EQ(parsed, c.values);
        // What is built again is always well formed.
        EXPECT_EQ(ParseSignPolicy(Build(parsed), true), parsed);
    }
}

struct PartCase {
    const char* policy;
    const char* applying;
    const char* organisation;
};

TEST(SignPolicy, PartsOfAText) {
    // With LetSigner:1 the applying part is what follows the first ~, or nothing when there is no
    // ~. Otherwise it runs from the start through the first ~, or to the end when there is none. A
    // LetSigner tag with no character after it counts as not letting.
    const PartCase cases[] = {
        {"LetSigner:1,~Doc:1#", "Doc:1#", "LetSigner:1,~"},
        {"LetSigner:0,~Doc:1#", "LetSigner:0,~", "LetSigner:0,~"},
        {"LetSigner:1,Doc:1", "", ""},
        {"LetSigner:0,Doc:1", "LetSigner:0,Doc:1", ""},
        {"Doc:1,~~Doc:0#", "Doc:1,~", "Doc:1,~"},
        {"Doc:1,LetSigner:", "Doc:1,LetSigner:", ""},
        {"", "", ""},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.policy);
        EXPECT_EQ(SignPolicyPartThatApplies(c.policy), c.applying);
        EXPECT_EQ(SignPolicyOrganisationPart(c.policy), c.organisation);
    }
}

TEST(SignPolicy, FindTagValueChar) {
    // The colon belongs to the tag, so Foot: does not match inside Footer:2. The first of two
    // equal tags wins, and 0 stands for a missing tag, a tag that ends the text, or a null
    // argument.
    const struct {
        const char* text;
        const char* tag;
        char value;
    } cases[] = {
        {"Doc:1,Norm:2", "Norm:", '2'},    {"Doc:1,Norm:", "Norm:", 0},  {"Doc:1", "Foot:", 0},
        {"Footer:2,Foot:1", "Foot:", '1'}, {"Doc:1,Doc:0", "Doc:", '1'}, {"", "Doc:", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTagValueChar(c.text, c.tag), c.value) << c.text << " / " << c.tag;
    EXPECT_EQ(FindTagValueChar(nullptr, "Doc:"), 0);
    EXPECT_EQ(FindTagValueChar("Doc:1", nullptr), 0);
}

} // namespace
