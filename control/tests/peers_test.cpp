// The inkmarks of one document find each other in the running object table: each new one collects the
// identifiers of those already there, a renamed document has them all register again, and only names of
// the expected shape are taken for inkmarks.
#include "control_fixture.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/testing/running_items.h"
#include "item_monikers.h"

#include <algorithm>

namespace vexel::testing {
namespace {

using PeersTest = InProcessTest;

std::vector<DWORD> identifiers(EmbeddedControl& control) {
    CSignature& holder = InProcessControls::Of(control).Holder();
    std::vector<DWORD> ids;
    DWORD id = 0;
    for (int i = 0; holder.Inkmark().GetSignIDAt(i, &id); ++i)
        ids.push_back(id);
    return ids;
}

std::string itemOf(const char* application, const char* document, DWORD id) {
    return "!" + std::string(InkmarkMonikerText(application, document, id));
}

TEST_F(PeersTest, EachNewInkmarkListsThoseBeforeIt) {
    EmbeddedControl& first = InsertNamed();
    EmbeddedControl& second = InsertNamed();
    EmbeddedControl& third = InsertNamed();
    const std::vector<DWORD> ids = identifiers(third);
    ASSERT_EQ(ids.size(), 3u);
    const DWORD a = ids[0], b = ids[1], c = ids[2];
    EXPECT_LT(a, b) << "inkmarks made in the same second still get identifiers of their own";
    EXPECT_LT(b, c);
    EXPECT_EQ(identifiers(first), std::vector<DWORD>{a});
    EXPECT_EQ(identifiers(second), (std::vector<DWORD>{a, b}));
    EXPECT_EQ(corvane::testing::runningItemNames(),
              (std::vector<std::string>{itemOf("App", "Doc", a), itemOf("App", "Doc", b),
                                        itemOf("App", "Doc", c)}));
    // The first had no one before it; the second folded in the first's answer (not signed yet: incomplete).
    EXPECT_TRUE(InProcessControls::Of(first).Holder().IsPreviousValid());
    EXPECT_FALSE(InProcessControls::Of(second).Holder().IsPreviousValid());
}

TEST_F(PeersTest, ARenamedDocumentHasEveryInkmarkRegisterAgain) {
    EmbeddedControl& first = InsertNamed();
    InsertNamed();
    EmbeddedControl& elsewhere = InsertNamed(u"App", u"Other");
    const DWORD other = identifiers(elsewhere).back();
    ASSERT_EQ(first.SetHostNames(u"App", u"Renamed"), S_OK);
    const std::vector<std::string> items = corvane::testing::runningItemNames();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const std::string& n) { return n.starts_with("!App.Renamed."); }),
              2);
    EXPECT_NE(std::find(items.begin(), items.end(), itemOf("App", "Other", other)), items.end())
        << "inkmarks of another document stay";

    const std::vector<std::string> before = corvane::testing::runningItemNames();
    ASSERT_EQ(first.SetHostNames(u"App", u"Renamed"), S_OK);
    EXPECT_EQ(corvane::testing::runningItemNames(), before) << "the same names change nothing";
}

// Peers are recognised by eight hexadecimal digits: an identifier of seven is not seen.
TEST_F(PeersTest, AnIdentifierOfSevenDigitsIsNotAPeer) {
    EmbeddedControl& early = Insert();
    CVexelCtrl& inside = InProcessControls::Of(early);
    ASSERT_TRUE(inside.Holder().AddObjectID(0x0FFFFFFF));
    ASSERT_TRUE(inside.UpdateItemMoniker("App", "Doc", early.Object()));
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{"!App.Doc.CorvaFFFFFFF"});
    EmbeddedControl& later = InsertNamed();
    EXPECT_EQ(identifiers(later).size(), 1u);
}

TEST_F(PeersTest, EmptyNamesGiveAnItemOfTwoDots) {
    InsertNamed(u"", u"");
    const std::vector<std::string> items = corvane::testing::runningItemNames();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].starts_with("!..Corva")) << items[0];
}

// A registration the table refuses answers false and leaves nothing registered, so it is tried again.
TEST_F(PeersTest, ARefusedRegistrationIsTriedAgain) {
    EmbeddedControl& control = InsertNamed();
    ASSERT_EQ(corvane::testing::runningItemNames().size(), 1u);
    const std::vector<Variant> refused = {Variant(u"App"), Variant(u"Doc"), Variant()};
    Variant result;
    ASSERT_EQ(control.Call(dispidUpdateItemMoniker, refused, &result), S_OK);
    EXPECT_FALSE(result->boolVal);
    EXPECT_TRUE(corvane::testing::runningItemNames().empty());

    Variant object;
    object->vt = VT_UNKNOWN;
    object->punkVal = control.Object();
    control.Object()->AddRef();
    ASSERT_EQ(control.Call(dispidUpdateItemMoniker, {Variant(u"App"), Variant(u"Doc"), object}, &result),
              S_OK);
    EXPECT_TRUE(result->boolVal);
    EXPECT_EQ(corvane::testing::runningItemNames().size(), 1u);
}

TEST_F(PeersTest, WithoutAnIdentifierNothingIsRegistered) {
    EmbeddedControl& control = Insert();
    EXPECT_FALSE(InProcessControls::Of(control).UpdateItemMoniker("App", "Doc", control.Object()));
    EXPECT_TRUE(corvane::testing::runningItemNames().empty());
}

// A refresh whose scan cannot look (the class is no longer registered) never costs the inkmark its own
// identifier.
TEST_F(PeersTest, AScanThatCannotLookKeepsTheOwnIdentifier) {
    InsertNamed();
    EmbeddedControl& second = InsertNamed();
    const std::vector<DWORD> ids = identifiers(second);
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, kVexelProgId), ERROR_SUCCESS);
    InProcessControls::Of(second).RefreshPeerObjects();
    EXPECT_EQ(identifiers(second), std::vector<DWORD>{ids[1]});
}

} // namespace
} // namespace vexel::testing
