// The inkmark objects of one workbook find each other through the running object table: each registers an
// item moniker of the workbook's names and its identifier, lists the objects made before it, checks them
// before it signs or verifies, and follows a renamed workbook. In one process, and across processes as a
// spreadsheet has them, each object served by a process of its own.
#include "corvane/base/clock.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/testing/piped_child.h"
#include "corvane/testing/running_items.h"
#include "server_resources.h"
#include "vexel_srv_app.h"
#include "vexel_srv_doc.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using corvane::ComPtr;

std::string item(const char* document, DWORD id) {
    char name[64];
    std::snprintf(name, sizeof name, "!Book.%s.Corva%X", document, unsigned(id));
    return name;
}

class PeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        RegisterServerResources();
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CorvaSrv.Document\\CLSID", REG_SZ,
                               "{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}", 0),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        for (CVexelSrvDoc* document : documents_)
            document->RevokeItemMoniker();
        objects_.clear();
        CoUninitialize();
    }

    // A new object of this process, with `id` as its loaded identifier unless 0.
    CVexelSrvDoc& newDocument(DWORD id = 0) {
        auto* document = new CVexelSrvDoc;
        document->m_bAutoDelete = TRUE;
        document->SetClassID(CLSID_VexelSrvDoc);
        objects_.push_back(ComPtr<IUnknown>(document->GetControllingUnknown()));
        documents_.push_back(document);
        if (id)
            document->GetHolder().AddObjectID(id);
        return *document;
    }
    // The container names `document`'s workbook "Book" / `name`.
    static void name(CVexelSrvDoc& document, const char* name) {
        const std::u16string workbook = corvane::ansiToWide(name);
        EXPECT_EQ(document.OnHostNamesChanged(u"Book", workbook.c_str(), document.GetControllingUnknown()),
                  S_OK);
    }
    static std::vector<DWORD> identifiers(CVexelSrvDoc& document) {
        std::vector<DWORD> ids;
        DWORD id = 0;
        for (int i = 0; document.GetHolder().m_inkmark.GetSignIDAt(i, &id); ++i)
            ids.push_back(id);
        return ids;
    }

    // Two objects of the workbook "Book" / "Sheet1", the first made before the second.
    std::pair<CVexelSrvDoc*, CVexelSrvDoc*> twoObjects() {
        CVexelSrvDoc& first = newDocument(0x5A5A5A5A);
        name(first, "Sheet1");
        CVexelSrvDoc& second = newDocument(0x5A5A5A5B);
        name(second, "Sheet1");
        return {&first, &second};
    }

    std::vector<ComPtr<IUnknown>> objects_;
    std::vector<CVexelSrvDoc*> documents_;
};

TEST_F(PeersTest, OnlyNamesOfTheWorkbookWithEightDigitIdentifiersArePeers) {
    struct Case {
        const char* name;
        BOOL peer;
    };
    for (const Case& test :
         {Case{"!Book.Sheet1.Corva5A5A5A5A", TRUE}, Case{"!Book.Sheet1.Corva0ABCDEF0", TRUE},
          Case{"!Book.Sheet1.CorvaABCDEF0", FALSE}, Case{"!Book.Sheet2.Corva5A5A5A5A", FALSE},
          Case{"!Book.Sheet1.Corva5A5A5A5A0", FALSE}, Case{"!Book.Sheet1", FALSE}})
        EXPECT_EQ(CVexelSrvDoc::IsPeerMonikerName(test.name, "Book", "Sheet1"), test.peer) << test.name;
}

TEST_F(PeersTest, RegistrationNeedsAnIdentifierAndATableThatTakesIt) {
    CVexelSrvDoc& unnamed = newDocument();
    EXPECT_FALSE(unnamed.UpdateItemMoniker("Book", "Sheet1", unnamed.GetControllingUnknown()))
        << "no identifier";
    CVexelSrvDoc& loaded = newDocument(0x5A5A5A5A);
    EXPECT_FALSE(loaded.UpdateItemMoniker("Book", "Sheet1", nullptr)) << "the table refuses no object";
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{});

    // An object loaded from the workbook registers with the identifier it keeps, and takes no new one.
    name(loaded, "Sheet1");
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{item("Sheet1", 0x5A5A5A5A)});
    EXPECT_EQ(identifiers(loaded), std::vector<DWORD>{0x5A5A5A5A});
    loaded.RevokeItemMoniker();
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{});
}

TEST_F(PeersTest, ObjectsMadeInOneSecondGetIdentifiersOfTheirOwn) {
    const DWORD now = corvane::storedTimeNow();
    CVexelSrvDoc& first = newDocument(now);
    name(first, "Sheet1");
    CVexelSrvDoc& second = newDocument();
    name(second, "Sheet1");
    ASSERT_EQ(identifiers(second).size(), 2u);
    EXPECT_EQ(identifiers(second)[0], now);
    EXPECT_GT(identifiers(second)[1], now) << "the new object's own identifier is new and the largest";
    EXPECT_TRUE(second.GetHolder().AddObjectID(now)) << "an identifier held already is accepted";
    EXPECT_EQ(identifiers(second).size(), 2u) << "and not listed twice";
}

TEST_F(PeersTest, AScanThatCannotLookKeepsTheOwnIdentifierAndVouchesForNothing) {
    CVexelSrvDoc& second = *twoObjects().second;
    ASSERT_TRUE(second.RefreshPeerObjects());
    EXPECT_EQ(identifiers(second), (std::vector<DWORD>{0x5A5A5A5A, 0x5A5A5A5B}));

    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CorvaSrv.Document"), ERROR_SUCCESS);
    EXPECT_FALSE(second.RefreshPeerObjects());
    EXPECT_FALSE(second.ArePeersComplete());
    EXPECT_EQ(identifiers(second), std::vector<DWORD>{0x5A5A5A5B});
}

TEST_F(PeersTest, ALaterObjectIsNoEarlierInkmark) {
    CVexelSrvDoc& first = *twoObjects().first;
    // Listing the later object would have the first check "the one just before" it: itself.
    EXPECT_TRUE(first.RefreshPeerObjects());
    EXPECT_TRUE(first.ArePeersComplete());
    EXPECT_EQ(identifiers(first), std::vector<DWORD>{0x5A5A5A5A});
    EXPECT_TRUE(first.GetHolder().CheckPreviousInkmarks(FALSE));
}

// ---- across processes ------------------------------------------------------------------------------------

// One object in a process of its own.
class HostedObject {
public:
    HostedObject() : child_({DOC_HOST_PATH}) { EXPECT_TRUE(child_.readLine().starts_with("ready ")); }

    // Sends one command; its answer.
    std::string operator()(const std::string& command) {
        child_.writeLine(command);
        return child_.readLine();
    }
    // The identifiers the object lists, in hexadecimal.
    std::vector<std::string> ids() {
        std::istringstream words((*this)("ids"));
        std::vector<std::string> ids;
        std::string word;
        for (words >> word; words >> word;)
            ids.push_back(word);
        return ids;
    }
    DWORD id() { return DWORD(std::stoul(ids().back(), nullptr, 16)); }

private:
    corvane::testing::PipedChild child_;
};

class CrossProcessPeersTest : public PeersTest {
protected:
    static void setVerifyOption(const char* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER,
                                "Software\\VB and VBA Program Settings\\VerifySetting\\Setting", &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "VerifyOption", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 1),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(CrossProcessPeersTest, TheFirstObjectFindsNoPeerAndTheSecondListsTheFirst) {
    HostedObject a;
    EXPECT_EQ(a("names Book Sheet1"), "ok");
    const std::string idA = a.ids().at(0);
    EXPECT_EQ(a.ids(), std::vector<std::string>{idA});
    EXPECT_EQ(a("refresh"), "refresh 1 complete 1 ids " + idA);
    EXPECT_EQ(a("check 0"), "check 1 previous 1");

    HostedObject b;
    EXPECT_EQ(b("names Book Sheet1"), "ok");
    const std::vector<std::string> listed = b.ids();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], idA);
    EXPECT_GT(b.id(), a.id());
    EXPECT_EQ(corvane::testing::runningItemNames(),
              (std::vector<std::string>{item("Sheet1", a.id()), item("Sheet1", b.id())}));
}

TEST_F(CrossProcessPeersTest, VerifyingTheSecondHasTheFirstVerifyItselfOrReadsItsStateByOption) {
    HostedObject a, b;
    a("names Book Sheet1");
    b("names Book Sheet1");
    EXPECT_EQ(b("check 0"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0") << "once, without the offer to sign";
    EXPECT_EQ(b("check 1"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0") << "a quick check only looks for the object";

    a("verify-answer 0");
    EXPECT_EQ(b("check 0"), "check 0 previous 1") << "present but invalid";

    setVerifyOption("1");
    EXPECT_EQ(b("check 0"), "check 0 previous 1") << "unsigned";
    a("signed");
    EXPECT_EQ(b("check 0"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0 0") << "judged by its state, not verified again";
}

TEST_F(CrossProcessPeersTest, SigningTheSecondNeedsTheFirstSignedAndVerifyingItNeedsItRunning) {
    HostedObject a, b;
    a("names Book Sheet1");
    b("names Book Sheet1");
    const std::string both = " ids " + a.ids().at(0) + " " + b.ids().at(1);
    EXPECT_EQ(b("refresh"), "refresh 1 complete 0" + both) << "the first is not signed yet";
    a("signed");
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1" + both);

    b("signed");
    a("close");
    EXPECT_EQ(b("check 1"), "check 0 previous 0") << "the first is gone";
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 ids " + b.ids().back())
        << "a gone object leaves the list of an object not yet signed";
}

TEST_F(CrossProcessPeersTest, RenamingTheWorkbookRegistersEveryObjectAgain) {
    HostedObject a, b;
    a("names Book Sheet1");
    b("names Book Sheet1");
    EXPECT_EQ(b("names Book Renamed"), "ok");
    EXPECT_EQ(corvane::testing::runningItemNames(),
              (std::vector<std::string>{item("Renamed", a.id()), item("Renamed", b.id())}));
}

TEST_F(CrossProcessPeersTest, APeerOfAnotherUserIsRefused) {
    HostedObject a, b;
    a("id 5A5A5A5A");
    a("names Book Sheet1");
    b("distrust");
    b("names Book Sheet1");
    EXPECT_EQ(b.ids().size(), 1u) << "the first object is not listed";
    b("id 5A5A5A5A");
    EXPECT_EQ(b("check 1"), "check 0 previous 0") << "nor found";
}

TEST_F(CrossProcessPeersTest, AnIdentifierOfFewerThanEightDigitsIsInvisibleToScans) {
    HostedObject shortId, b;
    shortId("id ABCDEF0");
    shortId("names Book Sheet1");
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{item("Sheet1", 0xABCDEF0)});
    b("names Book Sheet1");
    EXPECT_EQ(b.ids().size(), 1u);
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 ids " + b.ids().back());
}

} // namespace
