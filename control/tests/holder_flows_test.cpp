// The holder's flows end to end, with a signer's inkmark made for the test and the log-in typed by the
// test: a file loaded by path signs the container's document once the container names it; the stored
// state verifies in a fresh control; every changed byte that changes the text reads invalid, bytes that only
// format do not; the sounds each outcome plays.
#include "container_text.h"
#include "holder_flow_fixture.h"
#include "control_strings.h"
#include "corvane/base/clock.h"
#include "corvane/base/guid.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/propertybag.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/engine_ui_dialogs.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/rtf/rtf_scanner.h"
#include "corvane/testing/drawing_host.h"
#include "corvane/testing/earlier_inkmark.h"
#include "corvane/testing/event_sounds.h"
#include "corvane/testing/login_script.h"
#include "corvane/testing/piped_child.h"
#include "corvane/testing/running_items.h"
#include "corvane/testing/signing_world.h"
#include "inkmark_objects.h"
#include "item_monikers.h"
#include "sound_events.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace vexel::testing {
namespace {

using corvane::testing::AssignEventSound;
using corvane::testing::EarlierInkmark;
using corvane::testing::RegisterEarlierInkmark;
using corvane::testing::RevokeEarlierInkmark;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::SetVerifyOption;

// Each event reads its own value: none or an empty one is silent, a path is one file request, any other
// value one event of the sound theme.
TEST_F(ControlTest, EachSoundEventPlaysWhatItsValueNames) {
    using Kind = corvane::devices::EventSound::Kind;
    struct Case {
        UINT event;
        const char* name;
        const char* value; // null: the event has no key
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {ids::kSoundSign, "AmbrelOnSign", nullptr, std::nullopt},
        {ids::kSoundVerify, "AmbrelOnVerify", "", std::nullopt},
        {ids::kSoundInvalid, "AmbrelOnInvalid", "/x/y.oga", Kind::File},
        {ids::kSoundSign, "AmbrelOnSign", "complete", Kind::ThemeEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + (c.value ? c.value : "(no key)"));
        if (c.value)
            AssignEventSound(c.name, c.value);
        SoundRecorder recorder;
        PlaySoundEvent(c.event);
        ASSERT_EQ(recorder.requests.size(), c.kind ? 1u : 0u);
        if (c.kind) {
            EXPECT_EQ(recorder.requests[0].kind, *c.kind);
            EXPECT_EQ(recorder.requests[0].name, c.value);
        }
    }
}

TEST_F(HolderFlowTest, SignedOnceNamedVerifiedAfterLoadingAndEveryTextChangeReadsInvalid) {
    const std::string rtf = readFile(std::filesystem::path(CONTROL_FIXTURES) / "greek_cyrillic.rtf");
    ASSERT_EQ(corvane::wideToUtf8(*signedText(rtf)), "Café terms:\nПри αβ 7\t{x}");

    EmbeddedControl& signer = SignedWhenNamed(rtf);
    EXPECT_FALSE(HolderOf(signer).IsSignPending());
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"sign"});

    // Stored in the document and read back by a fresh control.
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(nullptr,
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                               storage.put()),
              S_OK);
    ASSERT_EQ(signer.As<IPersistStorage>()->Save(storage.get(), TRUE), S_OK);
    signer.Close();
    EmbeddedControl& reader = *Container().Create(CLSID_Vexel);
    ASSERT_EQ(reader.As<IPersistStorage>()->Load(storage.get()), S_OK);
    ASSERT_EQ(reader.SetHostNames(u"App", u"Doc"), S_OK);
    ASSERT_EQ(reader.Activate(), S_OK);
    reader.DoubleClick(POINT{10, 10});
    EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified);
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"verify"});

    // One byte changed at a time: a changed text is invalid, an unchanged one stays valid, malformed RTF has
    // no text at all.
    const std::u16string original = *signedText(rtf);
    int invalid = 0, valid = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        std::string changed = rtf;
        changed[i] = changed[i] == 'x' ? 'y' : (changed[i] == '\n' ? ' ' : 'x');
        const std::optional<std::u16string> text = signedText(changed);
        Container().SetDocumentData("Rich Text Format", changed);
        ScriptedRunner runner; // a text that does not verify is told as such
        if (text && *text != original)
            runner.ExpectMessageBox(kNotVerifiedChanged);
        EXPECT_EQ(reader.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK);
        EXPECT_TRUE(runner.Done()) << i;
        if (!text) {
            EXPECT_EQ(HolderOf(reader).GetState(), kStateNothingKnown) << i;
            HolderOf(reader).SetState(kStateInvalid, FALSE);
        } else if (*text != original) {
            ++invalid;
            EXPECT_EQ(HolderOf(reader).GetState(), kStateInvalid) << "byte " << i << " '" << rtf[i] << "'";
            EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"invalid"}) << i;
        } else {
            ++valid;
            EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified) << "byte " << i << " '" << rtf[i] << "'";
            EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"verify"}) << i;
        }
    }
    EXPECT_GT(invalid, 30);
    EXPECT_GT(valid, 100);
    Container().SetDocumentData("Rich Text Format", rtf);
    EXPECT_EQ(reader.Call(dispidVerifyDoc, {Variant(LONG(0)), Variant(LONG(0))}), S_OK);
    EXPECT_EQ(HolderOf(reader).GetState(), kStateVerified);
}

// What a reader of an RTF document sees is signed: each change below shows on the page (a dash or a
// non-breaking hyphen before an amount, curly quotes, a cell or row split elsewhere, a line or page break, a
// link leading elsewhere) and reads invalid.
TEST_F(HolderFlowTest, EveryMarkAReaderSeesInAnRtfDocumentIsSigned) {
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\ldblquote\\u1055?\\u1083?\\u1072?"
        "\\u1090?\\u1080?\\u1090?\\u1100? Alices\\rdblquote\\par "
        "\\trowd\\cellx3000\\cellx6000 Pay to Alice\\cell 1000\\cell\\row "
        "\\trowd\\cellx3000\\cellx6000 Pay to Bob\\cell 10\\cell\\row "
        "\\pard \\u25903?\\u20184? {\\field{\\*\\fldinst HYPERLINK \"https://pay.example/ok\" }"
        "{\\fldrslt terms}}\\par}";
    EmbeddedControl& control = SignedWhenNamed(rtf);
    const struct {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"a non-breaking hyphen", " 1000", " \\_1000"},
        {"an en dash", " 1000", " \\endash 1000"},
        {"an em dash", " 1000", " \\emdash 1000"},
        {"a bullet", "Pay to Bob", "\\bullet Pay to Bob"},
        {"a curly apostrophe", "Alices", "Alice\\rquote s"},
        {"a single quote", "Pay to Bob", "\\lquote Pay to Bob"},
        {"a straight quote for a curly one", "\\ldblquote", "\""},
        {"a non-breaking space", " 1000", " 1\\~000"},
        {"a cell split elsewhere", "Alice\\cell 1000", "Alice1\\cell 000"},
        {"a nested cell", "Pay to Alice", "Pay to \\nestcell Alice"},
        {"a row joined to the next", "1000\\cell\\row", "1000\\cell"},
        {"a line break", "Pay to Bob", "Pay \\line to Bob"},
        {"a page break", "Pay to Bob", "Pay \\page to Bob"},
        {"the link's target", "pay.example/ok", "pay.example/0k"},
    };
    for (const auto& c : cases) {
        std::string changed = rtf;
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        changed.replace(at, c.from.size(), c.to);
        ExpectVerified(control, changed, kStateInvalid, c.what);
    }
    ExpectVerified(control, rtf, kStateVerified);
}

// A drawing signs its shapes' texts with a separator between them: text moved from one shape to the next
// reads invalid.
TEST_F(HolderFlowTest, TextMovedBetweenADrawingsShapesReadsInvalid) {
    using corvane::testing::DrawingHost;
    using corvane::testing::DrawingShape;
    const auto shape = [](std::u16string text) {
        return DrawingShape{u"", {}, {text, u"", u"", u"", u""}, {}};
    };
    const auto group = [&](std::u16string text, std::vector<DrawingShape> members) {
        DrawingShape made = shape(std::move(text));
        made.group = std::move(members);
        return made;
    };
    const std::vector<DrawingShape> original{shape(u"Платить Ивану"), group(u"1", {shape(u"000 支付")})};
    std::optional<DrawingHost> drawing(std::in_place, original);
    UseContainer(kVisioDrawing);
    EmbeddedControl& control = LoadedByPath();
    {
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_EQ(control.DoVerb(4), S_OK); // sign
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
    }
    const struct {
        const char* what;
        std::vector<DrawingShape> shapes;
    } cases[] = {
        {"between shapes", {shape(u"Платить"), group(u" Ивану1", {shape(u"000 支付")})}},
        {"from a group into its member", {shape(u"Платить Ивану"), group(u"", {shape(u"1000 支付")})}},
    };
    for (const auto& c : cases) {
        drawing.emplace(c.shapes);
        ScriptedRunner runner;
        runner.ExpectMessageBox(kNotVerifiedChanged);
        EXPECT_EQ(control.DoVerb(1), S_OK); // verify
        EXPECT_TRUE(runner.Done()) << c.what;
        EXPECT_EQ(HolderOf(control).GetState(), kStateInvalid) << c.what;
    }
    drawing.emplace(original);
    EXPECT_EQ(control.DoVerb(1), S_OK);
    EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
}

constexpr const char* kPlainRtf = R"({\rtf1\ansi Signed text\par})";
constexpr DWORD kEarlierId = 0x1000;

class HolderFlowTableTest : public HolderFlowTest {
protected:
    EmbeddedControl& Signed() {
        EmbeddedControl& control = SignedWhenNamed(kPlainRtf);
        sounds_.Take();
        return control;
    }
};

constexpr const char* kPreviousMissing =
    "This inkmark is invalid, since a previous inkmark in this document has "
    "been deleted, or has not been verified.\nThis  document will be valid "
    "only if all previous inkmarks are  present and valid.";
constexpr const char* kPreviousInvalid =
    "This inkmark is invalid, since a previous inkmark in this document is "
    "invalid.\nThis document will be valid only if all previous inkmarks are "
    "present and valid.";
constexpr const char* kOfferToSign =
    "This document is unsigned so Corvane can't verify it.\nWould you like to sign it now ?";

// Verifying a signed document: what each request and each earlier inkmark gives, with the sound it plays.
// The list of earlier inkmarks is signed with the text: one taken out of the list or put in it after the
// signing makes the inkmark invalid.
TEST_F(HolderFlowTableTest, VerifyingASignedDocument) {
    enum SignedList { kAsListed, kWithEarlier, kWithoutEarlier }; // the list the document was signed with
    struct Case {
        const char* name;
        BOOL offer, verifyOnly;
        bool text;
        int earlier; // -1: none in the list; 0: listed, not running; 1: running, valid; 2: running, invalid
        const char* verifyOption;
        const char* message; // null: none
        DWORD state;
        BOOL result;
        std::vector<std::string> sounds;
        std::vector<DISPID> peerAsked;
        SignedList signedWith = kAsListed;
    };
    const Case cases[] = {
        {"alone", TRUE, FALSE, true, -1, "0", nullptr, kStateVerified, TRUE, {"verify"}, {}},
        {"earlier dropped from the list",
         TRUE,
         FALSE,
         true,
         -1,
         "0",
         kNotVerifiedChanged,
         kStateInvalid,
         FALSE,
         {"invalid"},
         {},
         kWithEarlier},
        {"earlier put in the list",
         TRUE,
         FALSE,
         true,
         1,
         "0",
         kNotVerifiedChanged,
         kStateInvalid,
         FALSE,
         {"invalid"},
         {dispidVerifyDoc},
         kWithoutEarlier},
        {"dropped, verify only",
         FALSE,
         TRUE,
         true,
         -1,
         "0",
         kNotVerifiedChanged,
         kStateInvalid,
         FALSE,
         {"invalid"},
         {},
         kWithEarlier},
        {"verify only", FALSE, TRUE, true, -1, "0", nullptr, kStateVerifiedInItself, FALSE, {"verify"}, {}},
        {"no text", TRUE, FALSE, false, -1, "0", nullptr, kStateNothingKnown, FALSE, {}, {}},
        {"earlier deleted", TRUE, FALSE, true, 0, "0", kPreviousMissing, kStateInvalid, FALSE, {}, {}},
        {"earlier verified again",
         TRUE,
         FALSE,
         true,
         1,
         "0",
         nullptr,
         kStateVerified,
         TRUE,
         {"verify"},
         {dispidVerifyDoc}},
        {"earlier invalid",
         TRUE,
         FALSE,
         true,
         2,
         "0",
         kPreviousInvalid,
         kStateInvalid,
         FALSE,
         {},
         {dispidVerifyDoc}},
        {"earlier judged by IsValid",
         TRUE,
         FALSE,
         true,
         1,
         "1",
         nullptr,
         kStateVerified,
         TRUE,
         {"verify"},
         {dispidIsValid}},
        {"verify only skips the earlier",
         FALSE,
         TRUE,
         true,
         0,
         "0",
         nullptr,
         kStateVerifiedInItself,
         FALSE,
         {"verify"},
         {}},
    };
    EmbeddedControl& control = Signed();
    CSignature& holder = HolderOf(control);
    for (const Case& c : cases) {
        SetVerifyOption(c.verifyOption);
        const bool signedWithEarlier =
            c.signedWith == kAsListed ? c.earlier >= 0 : c.signedWith == kWithEarlier;
        holder.RemoveAllObjectIDs();
        holder.AddObjectID(0x7FFFFFF0);
        if (signedWithEarlier)
            holder.AddObjectID(kEarlierId);
        Container().SetDocumentData("Rich Text Format", kPlainRtf);
        {
            ScriptedRunner runner;
            ExpectLogIn(runner);
            ASSERT_TRUE(holder.SignDocument(&control.Site(), nullptr)) << c.name;
            ASSERT_TRUE(runner.Done()) << c.name;
            sounds_.Take();
        }
        holder.SetState(kStateInvalid, FALSE);
        holder.RemoveAllObjectIDs();
        holder.AddObjectID(0x7FFFFFF0);
        ComPtr<EarlierInkmark> peer = ComPtr<EarlierInkmark>::attach(new EarlierInkmark(DIID__DVexel));
        peer->AddRef();
        DWORD cookie = 0;
        if (c.earlier >= 0)
            holder.AddObjectID(kEarlierId);
        if (c.earlier >= 1) {
            peer->valid = c.earlier == 1;
            cookie = RegisterEarlierInkmark(peer.get(), "App", "Doc", kEarlierId);
        }
        Container().SetDocumentData("Rich Text Format", c.text ? kPlainRtf : "");
        ScriptedRunner runner;
        if (c.message)
            runner.ExpectMessageBox(c.message);
        const BOOL result = holder.VerifyDocument(&control.Site(), nullptr, c.offer, c.verifyOnly);
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(holder.GetState(), c.state) << c.name;
        EXPECT_EQ(sounds_.Take(), c.sounds) << c.name;
        EXPECT_EQ(peer->asked, c.peerAsked) << c.name;
        if (c.state == kStateVerifiedInItself) { // the signer's own text
            EXPECT_EQ(holder.Painter().GetStateText(), "Verified in itself") << c.name;
        }
        if (cookie)
            RevokeEarlierInkmark(cookie);
    }
}

// A document whose text ends as the signed list of earlier inkmarks would, under an inkmark whose list lost
// them, is not taken for the text signed with that list: it reads invalid and cannot be signed.
TEST_F(HolderFlowTableTest, AListWrittenIntoTheDocumentStandsForNoList) {
    EmbeddedControl& control = Signed();
    CSignature& holder = HolderOf(control);
    holder.RemoveAllObjectIDs();
    holder.AddObjectID(kEarlierId);
    holder.AddObjectID(0x7FFFFFF0);
    {
        ScriptedRunner runner;
        ExpectLogIn(runner);
        ASSERT_TRUE(holder.SignDocument(&control.Site(), nullptr));
        ASSERT_TRUE(runner.Done());
    }
    const std::string listed = R"({\rtf1\ansi Signed text\u29?000010007FFFFFF0\par})";
    ASSERT_EQ(*signedText(listed), *signedText(kPlainRtf) + u"\x1D"
                                                            u"000010007FFFFFF0");
    holder.RemoveAllObjectIDs();
    holder.AddObjectID(0x7FFFFFF0);
    Container().SetDocumentData("Rich Text Format", listed);
    ScriptedRunner runner;
    runner.ExpectMessageBox(kNotVerifiedChanged); // the text is not the one signed
    EXPECT_FALSE(holder.VerifyDocument(&control.Site(), nullptr, TRUE, FALSE));
    EXPECT_EQ(holder.GetState(), kStateInvalid);
    runner.ExpectMessageBox("This document can not be signed");
    EXPECT_FALSE(holder.SignDocument(&control.Site(), nullptr));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetState(), kStateUnsigned);
}

// An earlier inkmark made where the clock was a day ahead: a new inkmark still gets an identifier of its
// own, the largest, registers under its own name, finds the earlier one running and can be signed.
TEST_F(HolderFlowTest, AnEarlierInkmarkAheadOfTheClockLeavesTheNewOneItsOwnIdentifier) {
    const DWORD ahead = corvane::storedTimeNow() + 24 * 3600;
    EmbeddedControl& earlier = Insert();
    CSignature& earlierHolder = HolderOf(earlier);
    ASSERT_TRUE(earlierHolder.AddObjectID(ahead));
    ASSERT_TRUE(InProcessControls::Of(earlier).UpdateItemMoniker("App", "Doc", earlier.Object()));
    earlierHolder.EndFirstSigning(); // signed: it vouches for its own earlier ones

    EmbeddedControl& later = SignedWhenNamed(kPlainRtf);
    CSignature& holder = HolderOf(later);
    DWORD first = 0, own = 0;
    ASSERT_EQ(holder.Inkmark().GetSignIdList()->GetCount(), 2);
    ASSERT_TRUE(holder.Inkmark().GetSignIDAt(0, &first));
    ASSERT_TRUE(holder.GetLastObjectID(&own));
    EXPECT_EQ(first, ahead);
    EXPECT_EQ(own, ahead + 1);
    EXPECT_EQ(corvane::testing::runningItemNames(),
              (std::vector<std::string>{"!" + std::string(InkmarkMonikerText("App", "Doc", ahead)),
                                        "!" + std::string(InkmarkMonikerText("App", "Doc", own))}));
    EXPECT_TRUE(holder.CheckPreviousInkmarks(nullptr, TRUE)) << "the earlier one is found running";
}

// A process of the user's that stopped answering (one serving an inkmark object of another document) holds
// no inkmark of this one, whose inkmarks all run in the container's process: a new inkmark still lists the
// earlier one, registers and signs the document waiting for it.
TEST_F(HolderFlowTest, AStoppedProcessElsewhereStopsNeitherRegisteringNorSigning) {
    corvane::testing::PipedChild stopped({DOC_HOST_PATH});
    ASSERT_TRUE(stopped.readLine().starts_with("ready "));
    for (const char* command : {"id 5A5A5A5B", "names Book Sheet1"}) { // registered, and so listening
        stopped.writeLine(command);
        ASSERT_EQ(stopped.readLine(), "ok");
    }
    ASSERT_EQ(::kill(stopped.pid(), SIGSTOP), 0);
    constexpr DWORD kEarlier = 0x5A5A5A5A;
    EmbeddedControl& earlier = Insert();
    ASSERT_TRUE(HolderOf(earlier).AddObjectID(kEarlier));
    ASSERT_TRUE(InProcessControls::Of(earlier).UpdateItemMoniker("App", "Doc", earlier.Object()));
    HolderOf(earlier).EndFirstSigning();

    EmbeddedControl& later = SignedWhenNamed(kPlainRtf);
    DWORD first = 0, own = 0;
    ASSERT_EQ(HolderOf(later).Inkmark().GetSignIdList()->GetCount(), 2);
    ASSERT_TRUE(HolderOf(later).Inkmark().GetSignIDAt(0, &first));
    ASSERT_TRUE(HolderOf(later).GetLastObjectID(&own));
    EXPECT_EQ(first, kEarlier);
    const std::vector<std::string> running = corvane::testing::runningItemNames();
    EXPECT_NE(
        std::find(running.begin(), running.end(), "!" + std::string(InkmarkMonikerText("App", "Doc", own))),
        running.end())
        << "registered";
    ::kill(stopped.pid(), SIGCONT);
}

// An unsigned document: asked before signing unless the inkmark waits from its file; without an offer
// nothing happens.
TEST_F(HolderFlowTableTest, AnUnsignedDocumentOffersSigning) {
    EmbeddedControl& control = Signed();
    CSignature& holder = HolderOf(control);
    holder.SetState(kStateUnsigned, FALSE);
    {
        ScriptedRunner runner;
        EXPECT_FALSE(holder.VerifyDocument(&control.Site(), nullptr, FALSE, FALSE));
        runner.ExpectMessageBox(kOfferToSign, IDNO);
        EXPECT_FALSE(holder.VerifyDocument(&control.Site(), nullptr, TRUE, FALSE));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), kStateUnsigned);
    }
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox(kOfferToSign, IDYES);
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.VerifyDocument(&control.Site(), nullptr, TRUE, FALSE));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), kStateVerified);
        EXPECT_EQ(sounds_.Take(), std::vector<std::string>{"sign"});
    }
}

// The earlier-inkmark rule holds for the first signing only, and it is spent before the log-in: a cancelled
// log-in does not bring it back. A document without text cannot be signed.
TEST_F(HolderFlowTableTest, TheFirstSigningRuleAndADocumentWithoutText) {
    EmbeddedControl& control = LoadedByPath();
    CSignature& holder = HolderOf(control);
    Container().SetDocumentData("Rich Text Format", kPlainRtf);
    holder.SetSignPending(FALSE);
    holder.SetPreviousValid(FALSE);
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
            EXPECT_TRUE(request.text.starts_with("Cannot sign document.")) << request.text;
            EXPECT_EQ(request.caption, "Corvane Inkmark");
            return IDOK;
        });
        EXPECT_FALSE(holder.SignDocument(&control.Site(), nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_TRUE(holder.IsFirstSigning());
    }
    holder.SetPreviousValid(TRUE);
    {
        ScriptedRunner runner;
        runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId,
                            [](ScriptedDialog& dialog) { dialog.Click(IDCANCEL); });
        EXPECT_FALSE(holder.SignDocument(&control.Site(), nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_FALSE(holder.IsFirstSigning()) << "spent before the log-in";
        EXPECT_EQ(holder.GetState(), kStateUnsigned);
    }
    holder.SetPreviousValid(FALSE);
    {
        ScriptedRunner runner; // no rule any more: straight to the log-in
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.SignDocument(&control.Site(), nullptr));
        EXPECT_TRUE(runner.Done());
    }
    Container().SetDocumentData("Rich Text Format", "");
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox("This document can not be signed");
        EXPECT_FALSE(holder.SignDocument(&control.Site(), nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), kStateUnsigned);
    }
}

// A signer whose certificate carries a sign policy: the policy has the control's own objects in the document
// counted, and the first signing is refused while the inkmark knows fewer earlier inkmarks than the document
// holds objects; a policy that signs all document data says so before the log-in.
class PolicySignerTest : public HolderFlowTableTest {
protected:
    static constexpr const char* kTextOnly = "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~";
    static constexpr const char* kAllData = "Doc:1,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~";

    void MakeSigner(const char* policy) {
        corvane::testing::SignerSpec spec;
        spec.signPolicy = policy;
        world_->MakeInkmark(spec, inkmarkPath_);
    }
    // The document with `objects` of the control's own objects between its words.
    static std::string DocumentWith(int objects) {
        std::string rtf = "{\\rtf1\\ansi Signed";
        for (int i = 0; i < objects; ++i)
            rtf += corvane::testing::inkmarkObject(true, corvane::guidToBytes(CLSID_Vexel)) + " text";
        return rtf + "\\par}";
    }
};

TEST_F(PolicySignerTest, TheFirstSigningCountsTheDocumentsInkmarks) {
    MakeSigner(kTextOnly);
    struct Case {
        int identifiers;
        int objects;
        bool refused;
    };
    const Case cases[] = {
        {0, 2, false}, // a first inkmark knows none: no count to compare
        {1, 2, true},  {2, 2, false}, {1, 1, false}, {3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.identifiers) + " identifiers, " + std::to_string(c.objects) +
                     " objects");
        EmbeddedControl& control = LoadedByPath();
        CSignature& holder = HolderOf(control);
        holder.SetSignPending(FALSE);
        holder.SetPreviousValid(TRUE);
        for (int i = 0; i < c.identifiers; ++i)
            ASSERT_TRUE(holder.Inkmark().AddSignID(DWORD(0x100 + i)));
        Container().SetDocumentData("Rich Text Format", DocumentWith(c.objects));
        ScriptedRunner runner;
        if (c.refused)
            runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
                EXPECT_TRUE(request.text.starts_with("Cannot sign document.")) << request.text;
                return IDOK;
            });
        else
            ExpectLogIn(runner);
        EXPECT_EQ(holder.SignDocument(&control.Site(), nullptr), c.refused ? FALSE : TRUE);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), c.refused ? kStateUnsigned : kStateVerified);
        EXPECT_EQ(holder.IsFirstSigning(), c.refused ? TRUE : FALSE);
        control.Close();
    }
}

TEST_F(PolicySignerTest, SigningAllDocumentDataIsAnnouncedBeforeTheLogIn) {
    for (const char* policy : {kAllData, kTextOnly}) {
        SCOPED_TRACE(policy);
        MakeSigner(policy);
        EmbeddedControl& control = LoadedByPath();
        CSignature& holder = HolderOf(control);
        holder.SetSignPending(FALSE);
        holder.SetPreviousValid(TRUE);
        Container().SetDocumentData("Rich Text Format", DocumentWith(0));
        ScriptedRunner runner;
        if (policy == kAllData)
            runner.ExpectMessageBox("You are signing all document data. \nData might be still unset. Please "
                                    "verify \nyour inkmark and if invalid, \nsign again.");
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.SignDocument(&control.Site(), nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_TRUE(holder.VerifyDocument(&control.Site(), nullptr, FALSE, FALSE));
        control.Close();
    }
}

// A control whose document turns out to be an Excel 97 workbook reads the text, then refuses: the message,
// the flag the painter reads, and neither a state change, a log-in nor a sound.
TEST_F(HolderFlowTableTest, AnExcel97WorkbookIsRefusedOnceItsTextIsRead) {
    EmbeddedControl& control = Signed();
    CSignature& holder = HolderOf(control);
    TestContainer workbook(CLSID_Excel97Sheet);
    workbook.SetDocumentData("Rich Text Format", kPlainRtf);
    auto* made = new corvane::testing::ControlSite(workbook, RECT{0, 0, 100, 50});
    made->AddRef();
    const ComPtr<corvane::testing::ControlSite> site = ComPtr<corvane::testing::ControlSite>::attach(made);
    const std::pair<const char*, std::function<BOOL()>> flows[] = {
        {"sign", [&] { return holder.SignDocument(site.get(), nullptr); }},
        {"verify", [&] { return holder.VerifyDocument(site.get(), nullptr, TRUE, FALSE); }},
    };
    size_t asked = 0;
    for (const auto& [name, flow] : flows) {
        SCOPED_TRACE(name);
        holder.SetState(kStateInvalid, FALSE);
        ScriptedRunner runner;
        runner.ExpectMessageBox(
            "This object can not be inserted into Excel97 document.\nPlease choose Corvane for Excel 97");
        EXPECT_FALSE(flow());
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(workbook.DataRequests().size(), ++asked) << "the text is read first";
        EXPECT_TRUE(holder.IsExcel97());
        EXPECT_EQ(holder.GetState(), kStateInvalid);
        EXPECT_EQ(sounds_.Take(), std::vector<std::string>{});
    }
}

// A script's own text: signed and verified with no container text, no earlier-inkmark rule and no sound.
TEST_F(HolderFlowTableTest, ScriptedTextsPlayNoSound) {
    EmbeddedControl& control = Insert();
    const std::u16string path = corvane::utf8ToWide(inkmarkPath_.string());
    ASSERT_EQ(control.Call(dispidLoadFromFile, {Variant(path.c_str())}), S_OK);
    CSignature& holder = HolderOf(control);
    holder.SetPreviousValid(FALSE);
    Variant result;
    {
        ScriptedRunner runner;
        ExpectLogIn(runner);
        ASSERT_EQ(control.Call(dispidSignData, {Variant(u"Pay 100 to Dana")}, &result), S_OK);
        EXPECT_TRUE(runner.Done());
    }
    EXPECT_TRUE(result->boolVal);
    EXPECT_EQ(holder.GetState(), kStateVerified);
    ASSERT_EQ(control.Call(dispidVerifyData, {Variant(u"Pay 100 to Dana")}, &result), S_OK);
    EXPECT_TRUE(result->boolVal);
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox(kNotVerifiedChanged);
        ASSERT_EQ(control.Call(dispidVerifyData, {Variant(u"Pay 900 to Dana")}, &result), S_OK);
        EXPECT_TRUE(runner.Done());
    }
    EXPECT_FALSE(result->boolVal);
    EXPECT_EQ(holder.GetState(), kStateInvalid);
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{});
}

// An HTML page as the control's page: the agreement, the control's own element with its stored state and
// fallback content, and what else the page holds.
struct Page {
    std::string text = "Платить Ивану 100 / 支付给张三 100";
    std::string state = "1";
    std::string name = "state";
    std::string fallback = "Pay Ivan 100";
    std::string rest = "<object data=\"terms.html\"><param name=\"lang\" value=\"ru\"></object>";
    std::string after; // after the end of the page, where a browser still reads

    // "clsid:64FE4F23-...", as a page names the control.
    static std::string ClassId() {
        const std::string braced = corvane::guidToString(CLSID_Vexel);
        return "clsid:" + braced.substr(1, braced.size() - 2);
    }
    std::string Html() const {
        return "<html><body><p>" + text + "</p>\n<OBJECT classid=\"" + ClassId() + "\"><PARAM NAME=\"" +
               name + "\" VALUE=\"" + state + "\">" + fallback + "</OBJECT>" + rest + "</body></html>\n" +
               after;
    }
    void Write(const std::filesystem::path& path) const { std::ofstream(path, std::ios::binary) << Html(); }
};

// In an HTML page the page itself is the text: signed and verified through the sign and verify verbs.
// Only the values of the control's own <param> elements, which change with its stored state, stay out:
// every other change a reader of the page could meet reads invalid.
TEST_F(HolderFlowTest, APageIsSignedAndVerifiedWithoutItsOwnStoredState) {
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / "agreement.html";
    const auto writePage = [&](const Page& page) { page.Write(path); };
    writePage({});
    EmbeddedControl& control = InPage(path);

    ScriptedRunner runner;
    ExpectLogIn(runner);
    EXPECT_EQ(control.DoVerb(4), S_OK); // sign
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
    EXPECT_EQ(sounds_.Take(), std::vector<std::string>{}) << "pages play no sound";

    const auto changed = [](const std::function<void(Page&)>& change) {
        Page page;
        change(page);
        return page;
    };
    const struct {
        const char* what;
        Page page;
        DWORD expected;
    } cases[] = {
        {"unchanged", {}, kStateVerified},
        {"the control's state saved again", changed([](Page& p) { p.state = "2"; }), kStateVerified},
        {"the text", changed([](Page& p) { p.text = "Платить Петру 100 / 支付给张三 100"; }), kStateInvalid},
        {"the CJK text", changed([](Page& p) { p.text = "Платить Ивану 100 / 支付给李四 100"; }),
         kStateInvalid},
        {"the control's fallback content", changed([](Page& p) { p.fallback = "Pay Ivan 900"; }),
         kStateInvalid},
        {"the name of the control's parameter", changed([](Page& p) { p.name = "other"; }), kStateInvalid},
        {"another element's parameter", changed([](Page& p) {
             p.rest = "<object data=\"terms.html\">"
                      "<param name=\"lang\" value=\"en\"></object>";
         }),
         kStateInvalid},
        {"an element with fallback content a browser shows",
         changed([](Page& p) { p.rest += "<object data=\"x.swf\">Pay Ivan 900 instead</object>"; }),
         kStateInvalid},
        {"an unclosed element followed by a script",
         changed([](Page& p) { p.after = "<object><script>document.body.innerHTML='Pay 900'</script>"; }),
         kStateInvalid},
        {"an element embedding another page",
         changed([](Page& p) { p.rest += "<object data=\"https://evil.example/page.html\"></object>"; }),
         kStateInvalid},
        {"the state saved once more", changed([](Page& p) { p.state = "3"; }), kStateVerified},
    };
    for (const auto& c : cases) {
        writePage(c.page);
        ScriptedRunner runner;
        if (c.expected == kStateInvalid)
            runner.ExpectMessageBox(kNotVerifiedChanged);
        EXPECT_EQ(control.DoVerb(1), S_OK); // verify
        EXPECT_TRUE(runner.Done()) << c.what;
        EXPECT_EQ(HolderOf(control).GetState(), c.expected) << c.what;
    }

    // The engine signs no text holding a NUL, so such a page is refused as unreadable: "Bob 100" turned into
    // "Bob \0 00" no longer verifies, and cannot be signed either.
    writePage(changed([](Page& p) { p.text = "Bob 100"; }));
    {
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_EQ(control.DoVerb(4), S_OK);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(HolderOf(control).GetState(), kStateVerified);
    }
    const std::string nulMessage =
        "Primery Data Reading Error...Try saving...\nThe page holds a NUL character.";
    writePage(changed([](Page& p) { p.text = std::string("Bob \0 00", 8); }));
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox(nulMessage);
        EXPECT_EQ(control.DoVerb(1), S_OK);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(HolderOf(control).GetState(), kStateNothingKnown);
    }
    {
        ScriptedRunner runner;
        runner.ExpectMessageBox(nulMessage);
        runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest&) { return IDOK; });
        EXPECT_EQ(control.DoVerb(4), S_OK);
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(HolderOf(control).GetState(), kStateUnsigned);
    }
    std::filesystem::remove(path);
}

// Markup a browser reads as no element of the control (a comment, raw text, an attribute after a slash, the
// content of <noscript> or <plaintext>) hides nothing: a paragraph that a hand-written scan took for the
// value of the control's parameter is signed, so "Bob 100" changed into "Mallory 100000" reads invalid, and
// the page as signed still verifies.
TEST_F(HolderFlowTest, MarkupABrowserReadsAsNoElementHidesNoParagraph) {
    const std::string fake = "<object classid=\"" + Page::ClassId() + "\"><param name=\"state\" value=\"";
    using Form = std::function<std::string(const std::string& paragraph)>;
    std::vector<std::pair<std::string, Form>> forms = {
        {"a comment",
         [&](const std::string& p) { return "<!--" + fake + "-->" + p + "<!--\"></object>-->"; }},
        {"an attribute after a slash",
         [](const std::string& p) {
             return "<object classid=\"" + Page::ClassId() + "\"><param/x=\" value=\">" + p +
                    "<b x=\"\"></object>";
         }},
        {"noscript",
         [&](const std::string& p) { return "<noscript>" + fake + "</noscript>" + p + "\"></object>"; }},
        {"plaintext", [&](const std::string& p) { return "<plaintext>" + fake + p + "\"></object>"; }},
    };
    for (const std::string element :
         {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"})
        forms.emplace_back(element, [&fake, element](const std::string& p) {
            const std::string open = "<" + element + ">", close = "</" + element + ">";
            return open + fake + close + p + open + "\"></object>" + close;
        });
    const std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / "agreement.html";
    const auto pageWith = [](const std::string& rest) {
        Page page;
        page.rest = rest;
        return page;
    };
    Page{}.Write(path);
    EmbeddedControl& control = InPage(path);
    for (const auto& [name, form] : forms) {
        const Page signedPage = pageWith(form("<p>Bob 100</p>"));
        signedPage.Write(path);
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_EQ(control.DoVerb(4), S_OK); // sign
        EXPECT_TRUE(runner.Done()) << name;
        for (const auto& [page, state] : {std::pair{pageWith(form("<p>Mallory 100000</p>")), kStateInvalid},
                                          std::pair{signedPage, kStateVerified}}) {
            page.Write(path);
            ScriptedRunner reader; // a changed page is told as such
            if (state == kStateInvalid)
                reader.ExpectMessageBox(kNotVerifiedChanged);
            EXPECT_EQ(control.DoVerb(1), S_OK); // verify
            EXPECT_TRUE(reader.Done()) << name;
            EXPECT_EQ(HolderOf(control).GetState(), state) << name;
        }
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace vexel::testing
