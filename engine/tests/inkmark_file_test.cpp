// The inkmark file: its records in order and count for every configuration, read independently by
// python3-olefile; save, open and save again; the key dropped at open and read again at log-in; and the
// trial load that refuses a file before the object takes anything from it.
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/testing/scripted_runner.h"
#include "inkmark_fixture.h"

#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;
using corvane::testing::ScriptedRunner;

namespace {

// Checks that a signing object survives the trip to disk and back. Each test fills a CCryptData
// with Fill, writes it with SaveAs, then either inspects the file's raw records or opens the file
// in a fresh object and compares. Two tables drive the broader checks: one pairs configurations
// with their record counts, the other pairs a name with a function that damages a good file's
// records. StateRecords turns an object's whole state into comparable bytes, so a round trip or a
// refused open can be judged part by part. The second argument of Open decides whether the
// enciphered key and tokens stay in memory (FALSE) or must be loaded again (TRUE).
struct FileCase {
    InkmarkConfig config;
    size_t count;
};

// Nine records are the base; a token list adds one, an X509 signer adds one, and a key on the card
// takes one away. The last row has all three: 9 + 1 + 1 - 1 = 10. A new option that writes a
// record needs its own row here.
const FileCase kFileCases[] = {
    {{.name = "plain"}, 9},
    {{.name = "with tokens", .tokens = true}, 10},
    {{.name = "X509 signer", .x509Signer = true}, 10},
    {{.name = "X509 with tokens", .tokens = true, .x509Signer = true}, 11},
    {{.name = "key on card", .keyOnCard = true}, 8},
    {{.name = "X509 with tokens, key on card", .tokens = true, .x509Signer = true, .keyOnCard = true}, 10},
};

// The embedded state of `ink`: every part's record, and the object's own.
std::vector<Bytes> StateRecords(CCryptData& ink) {
    // Zeroed slots let the loop below tell a filled slot from an unused one by its null lpData.
    std::vector<RAW_SIGNDATA> slots(12, RAW_SIGNDATA{});
    DWORD index = 0;
    EXPECT_EQ(ink.SerializeToBlobs(slots.data(), &index, DWORD(slots.size()), FALSE), S_OK);
    std::vector<Bytes> records;
    for (RAW_SIGNDATA& slot : slots) {
        // Empty slots are skipped, so the result holds only real records. The bytes are copied out
        // before the slot's buffer is freed, and freeing a null pointer does nothing.
        if (slot.lpData)
            records.emplace_back(slot.lpData, slot.lpData + slot.dwSize);
        CoTaskMemFree(slot.lpData);
    }
    return records;
}

class InkmarkFile : public InkmarkTest {};

TEST_F(InkmarkFile, RecordsStandInOrderAndOlefileReadsThem) {
    RequireOlefile();
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.config.name);
        CCryptData ink;
        Fill(ink, c.config);
        const auto path = TempPath(std::string(c.config.name) + ".dmk");
        SaveAs(ink, c.config, path);
        const std::vector<Bytes> records = LoadFileRecords(path);
        EXPECT_EQ(records.size(), c.count);
        // The token list is last: after the nine, an X509 signer's list, less a key kept on the card.
        const size_t tokenIndex = 9 + (c.config.x509Signer ? 1 : 0) - (c.config.keyOnCard ? 1 : 0);
        // A record at tokenIndex exists only if a token list was written. For the X509 card case
        // with tokens the index is 9 + 1 - 1 = 9 and the size 10, so it holds; for the plain card
        // case both are 8, so it does not.
        EXPECT_EQ(records.size() > tokenIndex, c.config.tokens);
        EXPECT_EQ(OlefileListing(path), ExpectedListing(c.config));
    }
}

TEST_F(InkmarkFile, SaveOpenSaveGivesTheSameBytesAndEveryPart) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.config.name);
        CCryptData ink;
        Fill(ink, c.config);
        const auto first = TempPath("first.dmk");
        SaveAs(ink, c.config, first);

        CCryptData opened;
        ASSERT_TRUE(opened.Open(first.c_str(), FALSE, nullptr)) << opened.GetLastError();
        EXPECT_EQ(opened.GetFileName(), first.c_str());
        // The key location is either the literal name PCSC or the path of the file itself, and
        // LoadPrivateKey accepts both forms.
        EXPECT_EQ(opened.GetKeyLocation(), c.config.keyOnCard ? "PCSC" : first.c_str());
        EXPECT_EQ(opened.IsKeyOnCard(), c.config.keyOnCard);
        EXPECT_EQ(opened.IsX509Signer(), c.config.x509Signer);
        EXPECT_EQ(opened.GetSign()->GetEncipheredKeyLength(),
                  c.config.keyOnCard ? 0u : ink.GetSign()->GetEncipheredKeyLength());
        // This must hold in the card cases too, where the enciphered key length is 0, so checking
        // the password cannot depend on that key being in the object.
        EXPECT_TRUE(opened.CheckPassword(kSignerPassword));
        EXPECT_EQ(opened.GetTokens()->GetCount(), c.config.tokens ? 2 : 0);
        EXPECT_EQ(opened.GetTokenTypes(),
                  c.config.tokens ? DWORD(TOKEN_SMARTCARD | TOKEN_PROCESSOR_SERIAL) : 0u);
        CUserInfo user;
        ASSERT_TRUE(opened.GetUserData(&user));
        EXPECT_EQ(user.signerName, "Dana Signer");
        // Every part, its key set included, is the saved one (the object's own record aside).
        std::vector<Bytes> saved = StateRecords(ink);
        std::vector<Bytes> read = StateRecords(opened);
        // Stops here on a mismatch, because the loop indexes both vectors by the size of the saved
        // one.
        ASSERT_EQ(read.size(), saved.size());
        for (size_t i = 1; i < saved.size(); ++i)
            EXPECT_EQ(read[i], saved[i]) << "record " << i;

        // The second save goes to a different name, so equal bytes also show that neither the path
        // nor anything that changes from one save to the next gets into the file.
        const auto second = TempPath("second.dmk");
        SaveAs(opened, c.config, second);
        EXPECT_EQ(ReadFile(second), ReadFile(first));
    }
}

TEST_F(InkmarkFile, KeyAndTokensDroppedAtOpenAreReadAgainAtLogIn) {
    const InkmarkConfig config{.name = "with tokens", .tokens = true};
    CCryptData ink;
    Fill(ink, config);
    const auto path = TempPath("login.dmk");
    SaveAs(ink, config, path);
    // A copy of the enciphered key as first saved, compared below with what LoadPrivateKey brings
    // back.
    const Bytes key(ink.GetSign()->GetEncipheredKey(),
                    ink.GetSign()->GetEncipheredKey() + ink.GetSign()->GetEncipheredKeyLength());

    CCryptData opened;
    ASSERT_TRUE(opened.Open(path.c_str(), TRUE, nullptr));
    // With TRUE, Open succeeds but leaves neither key nor tokens behind; code that needs them must
    // call LoadPrivateKey first.
    EXPECT_EQ(opened.GetSign()->GetEncipheredKey(), nullptr);
    EXPECT_TRUE(opened.GetTokens()->IsEmpty());
    ASSERT_TRUE(opened.LoadPrivateKey(opened.GetKeyLocation())) << opened.GetLastError();
    CCardNumberList bindings;
    ASSERT_TRUE(opened.GetTokenList(&bindings, TRUE, kSignerPassword));
    CCardNumberList expected;
    AddPlainBindings(expected);
    ASSERT_EQ(bindings.GetCount(), expected.GetCount());
    // Equal counts plus a hit for each expected entry make the lists match in whatever order they
    // come back, as long as the expected entries differ from one another.
    for (BOOL more = expected.MoveFirst(); more; more = expected.MoveNext()) {
        BYTE* value = nullptr;
        const int length = expected.GetCurrent()->GetSerial(&value);
        EXPECT_TRUE(bindings.Find(expected.GetCurrent()->GetType(), value, length, nullptr));
    }
    EXPECT_EQ(Bytes(opened.GetSign()->GetEncipheredKey(),
                    opened.GetSign()->GetEncipheredKey() + opened.GetSign()->GetEncipheredKeyLength()),
              key);
    BYTE* plain = nullptr;
    DWORD length = 0;
    // DecryptPrivateKey hands over a buffer that the caller releases with CoTaskMemFree.
    ASSERT_TRUE(opened.GetSign()->DecryptPrivateKey(&plain, &length, kSignerPassword));
    EXPECT_EQ(Bytes(plain, plain + length), signerPrivateKey);
    CoTaskMemFree(plain);
}

TEST_F(InkmarkFile, OpensWithItsPasswordUnderAnotherRegistry) {
    const auto path = TempPath("travels.dmk");
    {
        // The inner scope destroys the writing object before the registry changes, so only the
        // file carries anything over.
        CCryptData ink;
        Fill(ink, {.name = "plain"});
        SaveAs(ink, {.name = "plain"}, path);
    }
    // Another machine: a registry and data folder of its own, where the servers are registered anew.
    const auto elsewhere = TempPath("elsewhere");
    std::filesystem::create_directories(elsewhere);
    // Both variables are set before the modules register, so that registration lands in the new
    // place; the final 1 replaces a value already set.
    setenv("CORVANE_REGISTRY", (elsewhere / "registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (elsewhere / "data").c_str(), 1);
    RegisterServiceModule("AmbrIS.dll");
    RegisterServiceModule("AmbrFields.dll");
    RegisterServiceModule("AmbrCertificates.dll");

    CCryptData opened;
    ASSERT_TRUE(opened.Open(path.c_str(), TRUE, nullptr)) << opened.GetLastError();
    ASSERT_TRUE(opened.LoadPrivateKey(opened.GetKeyLocation()));
    EXPECT_TRUE(opened.CheckPassword(kSignerPassword));
    // The refusal matters as much as the acceptance above: a check that passed everything would
    // otherwise go unnoticed.
    EXPECT_FALSE(opened.CheckPassword("Secret 2"));
    BYTE* plain = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(opened.GetSign()->DecryptPrivateKey(&plain, &length, kSignerPassword));
    EXPECT_EQ(Bytes(plain, plain + length), signerPrivateKey);
    CoTaskMemFree(plain);
}

TEST_F(InkmarkFile, OnlyTheExactNamePcscMeansTheCard) {
    CCryptData ink;
    Fill(ink, {"plain"});
    const auto folder = TempPath("card-name");
    std::filesystem::create_directories(folder);
    SaveAs(ink, {"plain"}, folder / "pcsc");
    const auto here = std::filesystem::current_path();
    // The file can be named by the bare word "pcsc" only from inside its folder. The working
    // directory belongs to the whole process, so it is put back below; the checks in between are
    // EXPECT, since a failing ASSERT would return before that.
    std::filesystem::current_path(folder);
    CCryptData opened;
    EXPECT_TRUE(opened.LoadPrivateKey("pcsc")) << opened.GetLastError();
    EXPECT_FALSE(opened.LoadPrivateKey("PCSC"));
    // The code tells the two failures apart: 61659 means the name was taken as the card, while a
    // missing file gives 61451, as the last check shows.
    EXPECT_EQ(opened.GetLastError(), 61659) << "no storage keeps a key on a card";
    std::filesystem::current_path(here);
    EXPECT_FALSE(opened.LoadPrivateKey((folder / "missing.dmk").c_str()));
    EXPECT_EQ(opened.GetLastError(), 61451);
}

TEST_F(InkmarkFile, AForeignFirstRecordMeansTheKeyIsOnTheCard) {
    CCryptData ink;
    Fill(ink, {"plain"});
    const auto path = TempPath("foreign.dmk");
    SaveAs(ink, {"plain"}, path);
    std::vector<Bytes> records = LoadFileRecords(path);
    // Without its key record the plain file has eight records, as many as a card file. Open judges
    // by what stands first and takes the key to be on the card instead of failing.
    records.erase(records.begin());
    SaveFileRecords(path, records);

    CCryptData opened;
    ASSERT_TRUE(opened.Open(path.c_str(), FALSE, nullptr)) << opened.GetLastError();
    EXPECT_EQ(opened.GetKeyLocation(), "PCSC");
    EXPECT_TRUE(opened.IsKeyOnCard());
    EXPECT_TRUE(opened.GetSign()->GetFlags() & CSign::kKeyOnCard);
}

TEST_F(InkmarkFile, AKeyOnTheCardKeepsItsTokenListThroughOpenSaveOpen) {
    const InkmarkConfig config{.name = "key on card", .tokens = true, .keyOnCard = true};
    CCryptData ink;
    Fill(ink, config);
    const auto path = TempPath("card.dmk");
    SaveAs(ink, config, path);
    // Round 0 opens what the filled object wrote, round 1 what an opened object wrote, so a token
    // list or flag lost on saving again shows in the second round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CCryptData opened;
        ASSERT_TRUE(opened.Open(path.c_str(), FALSE, nullptr)) << opened.GetLastError();
        // The file holds no flag word (it stands in the key record); what was read sets it.
        EXPECT_EQ(opened.GetSign()->GetFlags(), CSign::kKeyOnCard | CSign::kHasTokenList);
        EXPECT_EQ(opened.GetTokens()->GetCount(), 2);
        SaveAs(opened, config, path);
        // Nine records less the key plus the token list make 9.
        EXPECT_EQ(LoadFileRecords(path).size(), 9u);
    }
}

// breakRecords edits a copy of the good records in place. It returns void because ASSERT macros
// leave by a bare return, which ends only the lambda and not the test.
struct BrokenCase {
    const char* name;
    void (*breakRecords)(std::vector<Bytes>& records);
};

TEST_F(InkmarkFile, TrialLoadRefusesABrokenFileAndTheObjectKeepsEverything) {
    CCryptData ink;
    Fill(ink, {"plain"});
    const auto good = TempPath("good.dmk");
    SaveAs(ink, {"plain"}, good);
    const std::vector<Bytes> records = LoadFileRecords(good);

    // The first case leaves 8 records, as many as a valid card file has, and the last keeps all 9
    // intact but out of order, so counting records alone would not catch either.
    const BrokenCase cases[] = {
        {"records end before the drawing", [](std::vector<Bytes>& r) { r.pop_back(); }},
        {"a chain of two certificates",
         [](std::vector<Bytes>& r) {
             IEnumCertificate* two = nullptr;
             ASSERT_EQ(CreateCertificateList(&two), S_OK);
             AddCertificates(two, 2);
             RAW_SIGNDATA* data = nullptr;
             ASSERT_EQ(two->GetData(&data, nullptr), S_OK);
             // The bytes are copied before anything is freed, and the inner buffer goes before the
             // structure that points to it. They come from a real list object, so the case turns
             // on the two certificates and not on damaged bytes.
             r[6].assign(data->lpData, data->lpData + data->dwSize);
             CoTaskMemFree(data->lpData);
             CoTaskMemFree(data);
             two->Release();
         }},
        {"a record of another class in the middle", [](std::vector<Bytes>& r) { std::swap(r[2], r[3]); }},
    };
    CCryptData opened;
    // Opened with FALSE so that the key is part of the snapshot taken next, and its loss in a
    // refused open would show.
    ASSERT_TRUE(opened.Open(good.c_str(), FALSE, nullptr));
    const std::vector<Bytes> before = StateRecords(opened);
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one kind of damage from adding to the next.
        std::vector<Bytes> broken = records;
        c.breakRecords(broken);
        const auto path = TempPath("broken.dmk");
        SaveFileRecords(path, broken);
        ScriptedRunner runner;
        // The answer is scripted before Open, which shows the box while it runs.
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_EQ(request.text,
                      "Problem reading of Inkmark data.\nPlease contact your system administrator.\n "
                      "(File is not readable)");
            EXPECT_TRUE(request.type & MB_ICONSTOP);
            EXPECT_TRUE(request.type & MB_SYSTEMMODAL);
            return IDOK;
        });
        // TRUE asks for the key to be dropped, yet a refused open must not do even that: the state
        // compared below still includes it.
        EXPECT_FALSE(opened.Open(path.c_str(), TRUE, nullptr));
        EXPECT_EQ(opened.GetLastError(), 61450);
        EXPECT_TRUE(opened.IsOpenFailureShown()) << "the caller shows nothing more";
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(runner.MessageBoxes().size(), 1u);
        EXPECT_EQ(opened.GetFileName(), good.c_str());
        EXPECT_EQ(opened.GetKeyLocation(), good.c_str());
        EXPECT_EQ(StateRecords(opened), before);
    }
    // A file that cannot be read at all shows nothing; the caller shows the error.
    ScriptedRunner quiet;
    // The code is 61450 here as well, so a caller can only tell from IsOpenFailureShown whether
    // the user has seen a message. The same object had it set by the last broken file, so this
    // open must also clear it.
    EXPECT_FALSE(opened.Open(TempPath("missing.dmk").c_str(), FALSE, nullptr));
    EXPECT_EQ(opened.GetLastError(), 61450);
    EXPECT_TRUE(quiet.MessageBoxes().empty());
    EXPECT_FALSE(opened.IsOpenFailureShown());
}

} // namespace
