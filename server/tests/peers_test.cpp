// The inkmark objects of one workbook find each other through the running object table: each registers an
// item moniker of the workbook's names and its identifier, lists the objects made before it, checks them
// before it signs or verifies, and follows a renamed workbook. In one process, and across processes as a
// spreadsheet has them, each object served by a process of its own.
#include "corvane/base/clock.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/moniker.h"
#include "corvane/com/persist.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "corvane/com/storage.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/testing/earlier_inkmark.h"
#include "corvane/testing/piped_child.h"
#include "corvane/testing/running_items.h"
#include "message_box_dlg.h"
#include "server_resources.h"
#include "signing_sheet.h"
#include "vexel_srv_app.h"
#include "vexel_srv_doc.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <optional>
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

// The container's names reach the document through its IOleObject, which is what the table then holds for
// the workbook's other objects; closing the object takes it out.
TEST_F(PeersTest, TheContainersNamesRegisterTheObjectUntilItIsClosed) {
    CVexelSrvDoc& document = newDocument(0x5A5A5A5A);
    ComPtr<IOleObject> object;
    ASSERT_EQ(document.ExternalQueryInterface(IID_IOleObject, object.putVoid()), S_OK);
    ASSERT_EQ(object->SetHostNames(u"Book", u"Sheet1"), S_OK);
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{item("Sheet1", 0x5A5A5A5A)});

    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateItemMoniker(u"!", u"Book.Sheet1.Corva5A5A5A5A", moniker.put()), S_OK);
    ComPtr<IRunningObjectTable> table;
    ASSERT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    ComPtr<IUnknown> running;
    ASSERT_EQ(table->GetObject(moniker.get(), running.put()), S_OK);
    ComPtr<IDispatch> automation;
    EXPECT_EQ(running->QueryInterface(IID_IVexelSrv, automation.putVoid()), S_OK)
        << "the other objects reach the document's automation through it";

    EXPECT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{});
}

// The first object made in the same second as the second, or where the clock was a day ahead: the second
// still gets an identifier of its own, the largest, and registers under its own name.
TEST_F(PeersTest, ObjectsMadeInOneSecondGetIdentifiersOfTheirOwn) {
    for (const auto& [sheet, ahead] : {std::pair{"Sheet1", 0u}, std::pair{"Sheet2", 24u * 3600}}) {
        const DWORD made = corvane::storedTimeNow() + ahead;
        CVexelSrvDoc& first = newDocument(made);
        name(first, sheet);
        CVexelSrvDoc& second = newDocument();
        name(second, sheet);
        ASSERT_EQ(identifiers(second).size(), 2u) << sheet;
        EXPECT_EQ(identifiers(second)[0], made) << sheet;
        EXPECT_GT(identifiers(second)[1], made)
            << sheet << ": the new object's own identifier is the largest";
        EXPECT_TRUE(second.GetHolder().AddObjectID(made)) << "an identifier held already is accepted";
        EXPECT_EQ(identifiers(second).size(), 2u) << "and not listed twice";
        const std::vector<std::string> running = corvane::testing::runningItemNames();
        EXPECT_NE(std::find(running.begin(), running.end(), item(sheet, identifiers(second)[1])),
                  running.end())
            << sheet;
    }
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

// A new object whose first scan cannot look gets no identifier, and its earlier inkmarks are not taken as
// complete: its first signing must not pass the earlier-inkmark rule on an empty list.
TEST_F(PeersTest, ANewObjectWhoseFirstScanCannotLookVouchesForNothing) {
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "CorvaSrv.Document"), ERROR_SUCCESS);
    CVexelSrvDoc& document = newDocument();
    name(document, "Sheet1");
    EXPECT_TRUE(identifiers(document).empty());
    EXPECT_FALSE(document.ArePeersComplete());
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

    // Sends one command; its answer. While the object works on it, this process answers the calls it makes
    // here (a scan asks every process with running objects what it runs).
    std::string operator()(const std::string& command) {
        child_.writeLine(command);
        std::future<std::string> answer =
            std::async(std::launch::async, [this] { return child_.readLine(); });
        while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            corvane::serveRemoteCalls(5);
        return answer.get();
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
    pid_t pid() const { return child_.pid(); }

private:
    corvane::testing::PipedChild child_;
};

class CrossProcessPeersTest : public PeersTest {};

TEST_F(CrossProcessPeersTest, TheFirstObjectFindsNoPeerAndTheSecondListsTheFirst) {
    HostedObject a;
    EXPECT_EQ(a("names Book Sheet1"), "ok");
    const std::string idA = a.ids().at(0);
    EXPECT_EQ(a.ids(), std::vector<std::string>{idA});
    EXPECT_EQ(a("refresh"), "refresh 1 complete 1 listed 1 ids " + idA);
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
    EXPECT_EQ(b("check 0"), "check 0 previous 1") << "present, but without an inkmark it is not valid";
    EXPECT_EQ(a("verify-calls"), "verify-calls 0") << "asked once, without the offer to sign";
    EXPECT_EQ(a("shown"), "shown") << "and its answer asked its user nothing";
    EXPECT_EQ(b("check 1"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0") << "a quick check only looks for the object";

    corvane::testing::SetVerifyOption("1");
    EXPECT_EQ(b("check 0"), "check 0 previous 1") << "unsigned";
    a("signed");
    EXPECT_EQ(b("check 0"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0") << "judged by its state, not verified again";
}

TEST_F(CrossProcessPeersTest, SigningTheSecondNeedsTheFirstSignedAndVerifyingItNeedsItRunning) {
    HostedObject a, b;
    a("names Book Sheet1");
    b("names Book Sheet1");
    const std::string both = " ids " + a.ids().at(0) + " " + b.ids().at(1);
    EXPECT_EQ(b("refresh"), "refresh 1 complete 0 listed 1" + both) << "the first is not signed yet";
    a("signed");
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 listed 1" + both);

    b("signed");
    a("close");
    EXPECT_EQ(b("check 1"), "check 0 previous 0") << "the first is gone";
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 listed 1 ids " + b.ids().back())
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

TEST_F(CrossProcessPeersTest, AStoppedEarlierObjectIsNeitherWaitedForNorCalledDeleted) {
    HostedObject a, b;
    a("names Book Sheet1");
    a("signed");
    b("names Book Sheet1");
    ASSERT_EQ(b("check 1"), "check 1 previous 1");
    ASSERT_EQ(::kill(a.pid(), SIGSTOP), 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b("check 1"), "check 0 previous 1") << "not vouched for, yet not deleted";
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 listed 0 ids " + b.ids().back())
        << "a scan that skipped a peer goes on, and says its list may be short";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    ASSERT_EQ(::kill(a.pid(), SIGCONT), 0);
    std::string answer;
    for (int i = 0; i < 20 && answer != "check 1 previous 1"; ++i)
        answer = b("check 1");
    EXPECT_EQ(answer, "check 1 previous 1");
}

TEST_F(CrossProcessPeersTest, AnIdentifierOfFewerThanEightDigitsIsInvisibleToScans) {
    HostedObject shortId, b;
    shortId("id ABCDEF0");
    shortId("names Book Sheet1");
    EXPECT_EQ(corvane::testing::runningItemNames(), std::vector<std::string>{item("Sheet1", 0xABCDEF0)});
    b("names Book Sheet1");
    EXPECT_EQ(b.ids().size(), 1u);
    EXPECT_EQ(b("refresh"), "refresh 1 complete 1 listed 1 ids " + b.ids().back());
}

// ---- signing and verifying across processes ----------------------------------------------------------

constexpr char kDocumentClass[] = "{66E4A1C3-9C88-11D1-B9B8-00A024CEEBC2}";
constexpr DWORD kFirstId = 0x5A5A5A5A; // made long before any object of the test

// The workbook runs in a spreadsheet process of its own, its sheet holding two inkmark objects; the signer's
// inkmark and log-in are the test's.
class CrossProcessSigningTest : public corvane::testing::SigningSheetTest {
protected:
    void SetUp() override {
        SigningSheetTest::SetUp();
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CorvaSrv.Document\\CLSID", REG_SZ, kDocumentClass, 0),
                  ERROR_SUCCESS);
        sheet_.emplace(
            std::vector<std::string>{SHEET_HOST_PATH, std::string(WORKBOOKS_DIR) + "/two_inkmarks.txt"});
        ASSERT_EQ(sheet_->readLine(), "ready " + std::to_string(sheet_->pid()));
    }
    void TearDown() override {
        for (CVexelSrvDoc* document : documents_)
            document->RevokeItemMoniker();
        objects_.clear();
        sheet_.reset();
        SigningSheetTest::TearDown();
    }

    // An object of this process holding the signer's inkmark, opened from its file: unsigned, to be signed.
    CVexelSrvDoc& newDocument() {
        auto* document = new CVexelSrvDoc;
        document->m_bAutoDelete = TRUE;
        document->SetClassID(CLSID_VexelSrvDoc);
        objects_.push_back(ComPtr<IUnknown>(document->GetControllingUnknown()));
        documents_.push_back(document);
        EXPECT_TRUE(document->GetHolder().LoadFromFile(InkmarkPath().c_str()));
        return *document;
    }

    // The compound file of an object with the identifier `id` signed over the workbook, as a saved workbook
    // keeps it.
    std::string signedObjectFile(DWORD id) {
        CVexelSrvDoc& signer = newDocument();
        CSignature& holder = signer.GetHolder();
        holder.AddObjectID(id);
        holder.m_firstSigning = FALSE; // the workbook's earlier inkmarks were seen when it was signed
        corvane::testing::ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.VerifyDocument(nullptr, TRUE, FALSE));
        EXPECT_TRUE(runner.Done());
        TakeSounds();

        const std::string path = (std::filesystem::path(std::getenv("TMPDIR")) / "signed-object").string();
        const std::u16string name(path.begin(), path.end());
        ComPtr<IStorage> storage;
        EXPECT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   storage.put()),
                  S_OK);
        ComPtr<IPersistStorage> persist;
        EXPECT_EQ(signer.ExternalQueryInterface(IID_IPersistStorage, persist.putVoid()), S_OK);
        EXPECT_EQ(persist->Save(storage.get(), FALSE), S_OK);
        EXPECT_EQ(storage->Commit(0), S_OK);
        return path;
    }

    std::optional<corvane::testing::PipedChild> sheet_;
    std::vector<ComPtr<IUnknown>> objects_;
    std::vector<CVexelSrvDoc*> documents_;
};

TEST_F(CrossProcessSigningTest, VerifyingTheSecondHasTheFirstVerifyItsInkmarkOverTheWorkbook) {
    HostedObject a;
    EXPECT_EQ(a("load " + signedObjectFile(kFirstId)), "ok");
    EXPECT_EQ(a("state"), "state 0") << "a stored verification counts for nothing";
    a("names Book Sheet1");
    HostedObject b;
    b("names Book Sheet1");

    EXPECT_EQ(b("check 0"), "check 1 previous 1");
    EXPECT_EQ(a("verify-calls"), "verify-calls 0");
    EXPECT_EQ(a("state"), "state 2") << "the first object verified its inkmark itself";
    EXPECT_EQ(a("shown"), "shown [sound verify]") << "without asking its user anything";
}

// The first signing of the second object when the first is not signed yet, no longer runs, runs in a
// process that stopped answering, or is signed.
TEST_F(CrossProcessSigningTest, SigningTheSecondDependsOnWhatTheFirstIsWhenItSigns) {
    enum class First { Unsigned, Gone, Stopped, Signed };
    struct Case {
        const char* name;
        First first;
        const char* refused;      // the message refusing to sign
        const char* confirmation; // the numbers the confirmation shows
        BOOL result;
    };
    const Case cases[] = {
        {"first not signed", First::Unsigned, "Cannot sign document.", nullptr, FALSE},
        // A refresh lists only running objects: the list is shorter than the sheet's count of inkmarks.
        {"first gone", First::Gone, nullptr, "have 1 valid inkmarks.\n Presently, only 0 inkmarks", FALSE},
        // Its object is not listed, nor taken for gone: the second registers, and the user decides.
        {"first stopped", First::Stopped, nullptr, "have 1 valid inkmarks.\n Presently, only 0 inkmarks",
         FALSE},
        {"first signed", First::Signed, nullptr, nullptr, TRUE},
    };
    for (const Case& c : cases) {
        std::optional<HostedObject> a(std::in_place);
        (*a)("names Book Sheet1");
        if (c.first == First::Signed)
            (*a)("signed");
        if (c.first == First::Stopped)
            ASSERT_EQ(::kill(a->pid(), SIGSTOP), 0);
        CVexelSrvDoc& b = newDocument();
        EXPECT_EQ(b.OnHostNamesChanged(u"Book", u"Sheet1", b.GetControllingUnknown()), S_OK);
        EXPECT_TRUE(b.GetHolder().HasObjectIDs()) << c.name << ": registered";
        if (c.first == First::Gone)
            a.reset();

        corvane::testing::ScriptedRunner runner;
        if (c.refused)
            runner.ExpectMessageBox([&](const corvane::ui::MessageBoxRequest& request) {
                EXPECT_TRUE(request.text.starts_with(c.refused)) << c.name << ": " << request.text;
                return IDOK;
            });
        if (c.confirmation)
            runner.ExpectDialog(CMessageBoxDlg::IDD, [&](corvane::testing::ScriptedDialog& box) {
                EXPECT_NE(box.Text(CMessageBoxDlg::IDC_MESSAGE).find(c.confirmation), std::string::npos)
                    << c.name << ": " << box.Text(CMessageBoxDlg::IDC_MESSAGE);
                box.Click(IDCANCEL);
            });
        if (c.result)
            ExpectLogIn(runner);
        EXPECT_EQ(b.OnSignAll(nullptr, nullptr, nullptr), c.result) << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(b.GetHolder().GetState(),
                  c.result ? CSignature::kStateVerified : CSignature::kStateUnsigned)
            << c.name;
        b.RevokeItemMoniker();
        if (c.first == First::Stopped)
            ::kill(a->pid(), SIGCONT);
    }
}

// The second object signs its list of earlier objects with the workbook: with the first taken out of its
// list (as an edited stored state would have it), it is invalid although nothing earlier is missing.
TEST_F(CrossProcessSigningTest, TheSecondsListOfEarlierObjectsIsSignedWithTheWorkbook) {
    HostedObject a;
    ASSERT_EQ(a("load " + signedObjectFile(kFirstId)), "ok");
    a("names Book Sheet1");
    CVexelSrvDoc& b = newDocument();
    ASSERT_EQ(b.OnHostNamesChanged(u"Book", u"Sheet1", b.GetControllingUnknown()), S_OK);
    CSignature& holder = b.GetHolder();
    DWORD own = 0;
    ASSERT_TRUE(holder.GetLastObjectID(&own));
    ASSERT_EQ(holder.m_inkmark.GetSignIdList()->GetCount(), 2);
    {
        corvane::testing::ScriptedRunner runner;
        ExpectLogIn(runner);
        ASSERT_TRUE(b.OnSignAll(nullptr, nullptr, nullptr));
        ASSERT_TRUE(runner.Done());
    }
    struct Case {
        const char* name;
        std::vector<DWORD> list;
        DWORD state;
    };
    const Case cases[] = {
        {"as signed", {kFirstId, own}, CSignature::kStateVerified},
        {"the first dropped", {own}, CSignature::kStateInvalid},
        {"restored", {kFirstId, own}, CSignature::kStateVerified},
    };
    for (const Case& c : cases) {
        holder.RemoveAllObjectIDs();
        for (const DWORD id : c.list)
            holder.AddObjectID(id);
        corvane::testing::ScriptedRunner runner;
        if (c.state == CSignature::kStateInvalid)
            runner.ExpectMessageBox(corvane::testing::kNotVerifiedChanged);
        EXPECT_EQ(holder.VerifyDocument(nullptr, TRUE, FALSE), c.state == CSignature::kStateVerified)
            << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(holder.GetState(), c.state) << c.name;
    }
    b.RevokeItemMoniker();
}

} // namespace
