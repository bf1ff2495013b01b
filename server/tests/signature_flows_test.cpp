// The server holder's flows over a workbook: verifying a signed sheet against its earlier inkmarks, what an
// unsigned object offers, the rule of the first signing with its confirmation, a sheet nobody serves, the
// last inkmark file a macro asked for, and the property sheet over the stored range.
#include "corvane/base/registry.h"
#include "corvane/com/object.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/testing/earlier_inkmark.h"
#include "corvane/testing/pixel_count.h"
#include "corvane/ui/dc.h"
#include "item_monikers.h"
#include "list_bound_text.h"
#include "macro_settings.h"
#include "message_box_dlg.h"
#include "signature.h"
#include "signing_sheet.h"
#include "vexel_srv_doc.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using corvane::ComPtr;
using corvane::testing::CountColour;
using corvane::testing::EarlierInkmark;
using corvane::testing::kNotVerifiedChanged;
using corvane::testing::kSignedInEarlierForm;
using corvane::testing::RegisterEarlierInkmark;
using corvane::testing::RevokeEarlierInkmark;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::testing::SetVerifyOption;

constexpr const char* kSheet = "cell\tA1\ts:Pay 100 to Dana\ncell\tB1\tn:7\n";
constexpr const char* kNoActiveSheet = "noactive\n";
constexpr DWORD kEarlierId = 0x60000000, kOwnId = 0x60000010;

constexpr const char* kPreviousMissing =
    "This inkmark is invalid, since a previous inkmark in this document has been deleted, or has not been "
    "verified.\nThis  document will be valid only if all previous inkmarks are  present and valid.";
constexpr const char* kPrevInvalid =
    "This inkmark is invalid, since a previous inkmark in this document is invalid.\nThis document will be "
    "valid only if all previous inkmarks are present and valid.";
constexpr const char* kOfferToSign =
    "This document is unsigned so Corvane can't verify it.\nWould you like to sign it now ?";
constexpr const char* kNoSheet = "Could not get an active work sheet !!";

class SignatureFlowTest : public corvane::testing::SigningSheetTest {
protected:
    // A holder of the signer's inkmark, opened by path as a macro's object is: unsigned, to be signed.
    void Load(CSignature& holder) {
        ASSERT_TRUE(holder.LoadFromFile(InkmarkPath().c_str()));
        holder.SetHostNames("App", "Doc");
        holder.SetPreviousValid(TRUE);
    }
    // Loaded, then signed once by the first request that may sign.
    void Sign(CSignature& holder) {
        Load(holder);
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.VerifyDocument(nullptr, TRUE, FALSE));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), CSignature::kStateVerified);
        EXPECT_EQ(TakeSounds(), std::vector<std::string>{"sign"});
    }
};

// Verifying a signed sheet: the text as it stands, the earlier inkmark the list names, and the request. The
// list is signed with the cells: an earlier inkmark taken out of it or put in it after the signing makes
// the object invalid.
TEST_F(SignatureFlowTest, VerifyingASignedSheet) {
    enum Earlier { kNone, kGone, kValid, kFails };
    enum SignedList { kAsListed, kWithEarlier, kWithoutEarlier }; // the list the sheet was signed with
    constexpr DWORD kNothing = CSignature::kStateNothingKnown, kBad = CSignature::kStateInvalid,
                    kGood = CSignature::kStateVerified, kInItself = CSignature::kStateVerifiedInItself;
    constexpr const char* kChanged = "cell\tA1\ts:Pay 900 to Dana\ncell\tB1\tn:7\n";
    constexpr const char* kMoved = "cell\tA1\ts:Pay 100 to Dana7\n"; // B1 joined A1
    using Texts = std::vector<std::string>;
    constexpr DISPID kVerifyDoc = dispidSrvVerifyDoc, kIsVer = dispidSrvIsVer;
    struct Case {
        const char* name;
        const char* sheet;
        BOOL offer, verifyOnly;
        Earlier earlier;
        const char* verifyOption;
        Texts messages;
        DWORD state;
        BOOL result;
        Texts sounds;
        std::vector<DISPID> earlierAsked;
        SignedList signedWith = kAsListed;
    };
    const Case cases[] = {
        {"alone", kSheet, TRUE, FALSE, kNone, "0", {}, kGood, TRUE, {"verify"}, {}},
        {"earlier dropped from the list",
         kSheet,
         TRUE,
         FALSE,
         kNone,
         "0",
         {kNotVerifiedChanged},
         kBad,
         FALSE,
         {"invalid"},
         {},
         kWithEarlier},
        {"earlier put in the list",
         kSheet,
         TRUE,
         FALSE,
         kValid,
         "0",
         {kNotVerifiedChanged},
         kBad,
         FALSE,
         {"invalid"},
         {kVerifyDoc},
         kWithoutEarlier},
        {"verify only", kSheet, FALSE, TRUE, kNone, "0", {}, kInItself, FALSE, {"verify"}, {}},
        {"changed cell",
         kChanged,
         TRUE,
         FALSE,
         kNone,
         "0",
         {kNotVerifiedChanged},
         kBad,
         FALSE,
         {"invalid"},
         {}},
        {"cell moved", kMoved, TRUE, FALSE, kNone, "0", {kNotVerifiedChanged}, kBad, FALSE, {"invalid"}, {}},
        {"no active sheet", kNoActiveSheet, TRUE, FALSE, kNone, "0", {kNoSheet}, kNothing, FALSE, {}, {}},
        {"earlier gone", kSheet, TRUE, FALSE, kGone, "0", {kPreviousMissing}, kBad, FALSE, {}, {}},
        {"earlier verifies", kSheet, TRUE, FALSE, kValid, "0", {}, kGood, TRUE, {"verify"}, {kVerifyDoc}},
        {"earlier invalid", kSheet, TRUE, FALSE, kFails, "0", {kPrevInvalid}, kBad, FALSE, {}, {kVerifyDoc}},
        {"earlier's state", kSheet, TRUE, FALSE, kValid, "1", {}, kGood, TRUE, {"verify"}, {kIsVer}},
        {"verify only, earlier gone", kSheet, FALSE, TRUE, kGone, "0", {}, kInItself, FALSE, {"verify"}, {}},
    };
    ShowWorkbook(kSheet);
    CSignature holder;
    Sign(holder);
    for (const Case& c : cases) {
        SetVerifyOption(c.verifyOption);
        ShowWorkbook(kSheet);
        holder.RemoveAllObjectIDs();
        if (c.signedWith == kAsListed ? c.earlier != kNone : c.signedWith == kWithEarlier)
            holder.AddObjectID(kEarlierId);
        holder.AddObjectID(kOwnId);
        {
            ScriptedRunner runner;
            ExpectLogIn(runner);
            ASSERT_TRUE(holder.SignDocument(nullptr)) << c.name;
            ASSERT_TRUE(runner.Done()) << c.name;
            TakeSounds();
        }
        ShowWorkbook(c.sheet);
        holder.SetState(CSignature::kStateInvalid, FALSE);
        holder.RemoveAllObjectIDs();
        if (c.earlier != kNone)
            holder.AddObjectID(kEarlierId);
        holder.AddObjectID(kOwnId);
        ComPtr<EarlierInkmark> earlier = ComPtr<EarlierInkmark>::attach(new EarlierInkmark(IID_IVexelSrv));
        earlier->AddRef();
        earlier->valid = c.earlier == kValid;
        const DWORD cookie = c.earlier == kValid || c.earlier == kFails
                                 ? RegisterEarlierInkmark(earlier.get(), "App", "Doc", kEarlierId)
                                 : 0;

        ScriptedRunner runner;
        for (const std::string& message : c.messages)
            runner.ExpectMessageBox(message);
        EXPECT_EQ(holder.VerifyDocument(nullptr, c.offer, c.verifyOnly), c.result) << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(holder.GetState(), c.state) << c.name;
        EXPECT_EQ(TakeSounds(), c.sounds) << c.name;
        EXPECT_EQ(earlier->asked, c.earlierAsked) << c.name;
        EXPECT_EQ(holder.Painter().IsVerifyOnly(), c.verifyOnly) << c.name;
        if (c.state == CSignature::kStateVerifiedInItself)
            EXPECT_TRUE(holder.Painter().GetStateText().str().ends_with(" in itself"))
                << holder.Painter().GetStateText().str();
        if (cookie)
            RevokeEarlierInkmark(cookie);
    }
}

// What a reader of the sheet sees is signed: a cell's name changed in Cyrillic or Chinese, a line break, CR
// or TAB moved inside a cell or across its edge, TRUE turned into -1, a number format that shows another
// amount, a row or column hidden or shown after the signing each read invalid; the sheet as signed still
// verifies.
TEST_F(SignatureFlowTest, ASheetChangedAsAReaderSeesItReadsInvalid) {
    const std::string threeRows = "cell\tA1\ts:I do\ncell\tA2\ts:not\ncell\tA3\ts:agree\n";
    const std::string threeColumns = "cell\tA1\ts:I do\ncell\tB1\ts:not\ncell\tC1\ts:agree\n";
    const std::string payBob = "cell\tA1\ts:Pay Bob\ncell\tB1\tn:100\n";
    const struct {
        const char* name;
        std::string signedSheet, changedSheet;
    } cases[] = {
        {"Cyrillic", "cell\tA1\ts:Платить Ивану\ncell\tB1\tn:7\n",
         "cell\tA1\ts:Платить Петру\ncell\tB1\tn:7\n"},
        {"Chinese", "cell\tA1\ts:支付给张三\n", "cell\tA1\ts:支付给李四\n"},
        {"a line break moved", "cell\tA1\ts:Alice1\\n000\n", "cell\tA1\ts:Alice\\n1000\n"},
        {"a CR moved", "cell\tA1\ts:Bob\\r100\n", "cell\tA1\ts:Bob1\\r00\n"},
        {"a TAB moved across the cell's edge", "cell\tA1\ts:Alice\\t\ncell\tB1\ts:1000\n",
         "cell\tA1\ts:Alice\ncell\tB1\ts:\\t1000\n"},
        {"TRUE turned into -1", "cell\tA1\ts:Approved\ncell\tB1\tb:1\n",
         "cell\tA1\ts:Approved\ncell\tB1\tn:-1\n"},
        {"a format that shows 100 as 100000", payBob + "format\tB1\t0\n", payBob + "format\tB1\t0\"000\"\n"},
        {"a hidden row shown", threeRows + "hidden\trow\t2\n", threeRows},
        {"a row hidden", threeRows, threeRows + "hidden\trow\t2\n"},
        {"a hidden column shown", threeColumns + "hidden\tcolumn\tB\n", threeColumns},
    };
    for (const auto& c : cases) {
        ShowWorkbook(c.signedSheet);
        CSignature holder;
        Sign(holder);
        for (const auto& [sheet, state] : {std::pair{c.changedSheet, CSignature::kStateInvalid},
                                           std::pair{c.signedSheet, CSignature::kStateVerified}}) {
            ShowWorkbook(sheet);
            ScriptedRunner runner; // an invalid text is refused saying why

            if (state == CSignature::kStateInvalid)
                runner.ExpectMessageBox(kNotVerifiedChanged);
            EXPECT_EQ(holder.VerifyDocument(nullptr, TRUE, FALSE), state == CSignature::kStateVerified)
                << c.name << ": " << sheet;
            EXPECT_TRUE(runner.Done()) << c.name;
            EXPECT_EQ(holder.GetState(), state) << c.name << ": " << sheet;
        }
        TakeSounds();
    }
}

// A sheet signed in the earlier form of the cell text: the text built now does not verify it, the earlier
// form, built by one call, does; so it can be told apart from a changed sheet and signed again.
TEST_F(SignatureFlowTest, ASheetSignedInTheEarlierFormVerifiesInThatFormOnly) {
    ShowWorkbook(kSheet);
    CSignature holder;
    Load(holder);
    const auto boundText = [&](CellTextForm form) {
        std::u16string text;
        int inkmarkObjects = 0, allObjects = 0;
        BOOL countComplete = FALSE;
        EXPECT_TRUE(holder.BuildSignedText(text, inkmarkObjects, allObjects, countComplete, form));
        return ListBoundText(holder.m_inkmark, text).value();
    };
    ScriptedRunner runner;
    ExpectLogIn(runner);
    ASSERT_TRUE(holder.m_inkmark.SignWithLoginDialog(boundText(CellTextForm::kEarlier), nullptr));
    EXPECT_TRUE(holder.m_inkmark.VerifyInkmark(boundText(CellTextForm::kEarlier), TRUE, nullptr));
    EXPECT_FALSE(holder.m_inkmark.VerifyInkmark(boundText(CellTextForm::kShown), TRUE, nullptr));
    EXPECT_TRUE(runner.Done());

    // Verified as a document, such a sheet is told to be signed again; the same sheet changed, as changed.
    holder.m_pendingSign = FALSE;
    holder.SetState(CSignature::kStateVerified, TRUE);
    for (const auto& [sheet, reason] : {std::pair{kSheet, kSignedInEarlierForm},
                                        std::pair{"cell\tA1\ts:Pay 900 to Dana\n", kNotVerifiedChanged}}) {
        ShowWorkbook(sheet);
        ScriptedRunner reader;
        reader.ExpectMessageBox(reason);
        EXPECT_FALSE(holder.VerifyDocument(nullptr, TRUE, FALSE));
        EXPECT_TRUE(reader.Done()) << sheet;
        EXPECT_EQ(holder.GetState(), CSignature::kStateInvalid);
    }
}

// The holder drawn as the view draws it: shape, glyph and captions, and no state text once a verified one
// has had its two seconds.
QImage Drawn(CSignature& holder) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    holder.Draw(&dc, CRect(0, 0, 200, 100));
    return image;
}

// A changed sheet whose object's own "invalid" text is emptied: verifying tells the user why it failed, and
// the refused object is drawn with the painter's own mark, never pixel for pixel as the verified one.
TEST_F(SignatureFlowTest, ARefusedSheetIsToldAndNeverDrawnAsTheVerifiedOne) {
    constexpr QRgb kMarkRed = qRgb(192, 0, 0);
    ShowWorkbook(kSheet);
    CSignature holder;
    Sign(holder);
    const QImage verified = Drawn(holder);
    EXPECT_EQ(CountColour(verified, kMarkRed), 0);

    holder.m_inkmark.GetObjectState()->SetStateText(CObjectState::kInvalid, "");
    ShowWorkbook("cell\tA1\ts:Pay 900 to Dana\ncell\tB1\tn:7\n");
    ScriptedRunner runner;
    runner.ExpectMessageBox(kNotVerifiedChanged);
    EXPECT_FALSE(holder.VerifyDocument(nullptr, TRUE, FALSE));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetState(), CSignature::kStateInvalid);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"invalid"});

    const QImage refused = Drawn(holder);
    EXPECT_NE(refused, verified);
    EXPECT_GT(CountColour(refused, kMarkRed), 600);
}

// A sign option that is none of 1-3, from the product setting, a macro or the stored record, signs the cells'
// values: a changed value reads invalid, the sheet as signed still verifies.
TEST_F(SignatureFlowTest, AnOptionOutsideOneToThreeSignsTheCellsValues) {
    enum Source { kProductSetting, kMacro, kStoredRecord };
    constexpr const char* kChanged = "cell\tA1\ts:Pay 900 to Dana\ncell\tB1\tn:7\n";
    struct Case {
        const char* name;
        Source source;
        WORD option;
    };
    const Case cases[] = {
        {"product setting 4", kProductSetting, 4},
        {"macro 0", kMacro, 0},
        {"stored record 8", kStoredRecord, 8},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetExcelSignOption(c.source == kProductSetting ? short(c.option) : kSignCellValue));
        ShowWorkbook(kSheet);
        CSignature holder;
        if (c.source == kStoredRecord) {
            // Nothing loaded, unsigned, no range, the option, first signing done.
            std::vector<BYTE> record(8 * sizeof(DWORD), 0);
            record.insert(record.end(), {BYTE(c.option), BYTE(c.option >> 8), 0, 0, 0, 0});
            CMemFile file(record);
            CArchive ar(&file, CArchive::load);
            holder.Serialize(ar);
        }
        if (c.source == kMacro) {
            corvane::testing::writeMacroSetting("SigningSetting", "Setting",
                                                {{"SignOption", std::to_string(c.option).c_str()}});
            holder.RefreshSignOption();
        }
        EXPECT_EQ(holder.GetSignOption(), kSignCellValue) << c.name;
        Sign(holder);
        for (const auto& [sheet, state] : {std::pair{kChanged, CSignature::kStateInvalid},
                                           std::pair{kSheet, CSignature::kStateVerified}}) {
            ShowWorkbook(sheet);
            ScriptedRunner runner;
            if (state == CSignature::kStateInvalid)
                runner.ExpectMessageBox(kNotVerifiedChanged);
            holder.VerifyDocument(nullptr, TRUE, FALSE);
            EXPECT_TRUE(runner.Done()) << c.name;
            EXPECT_EQ(holder.GetState(), state) << c.name << ": " << sheet;
        }
        TakeSounds();
        short stored = 0;
        EXPECT_TRUE(GetExcelSignOption(&stored));
        EXPECT_EQ(stored, kSignCellValue) << c.name << ": the product setting holds a sign option";
    }
}

// An unsigned object: signed at once when opened from its file, asked first otherwise unless a macro said
// not to; a request that may not offer signing does nothing.
TEST_F(SignatureFlowTest, AnUnsignedObjectOffersSigning) {
    struct Case {
        const char* name;
        BOOL pending, askFirst, offer;
        int answer; // to question 503; 0: not asked
        bool logIn;
        BOOL result;
        DWORD state;
        BOOL pendingAfter;
    };
    const Case cases[] = {
        {"opened from its file", TRUE, TRUE, TRUE, 0, true, TRUE, CSignature::kStateVerified, FALSE},
        {"opened from its file, no offer", TRUE, TRUE, FALSE, 0, false, FALSE, CSignature::kStateUnsigned,
         TRUE},
        {"no offer", FALSE, TRUE, FALSE, 0, false, FALSE, CSignature::kStateUnsigned, FALSE},
        {"declined", FALSE, TRUE, TRUE, IDNO, false, FALSE, CSignature::kStateUnsigned, FALSE},
        {"accepted", FALSE, TRUE, TRUE, IDYES, true, TRUE, CSignature::kStateVerified, FALSE},
        {"a macro set it unsigned", FALSE, FALSE, TRUE, 0, true, TRUE, CSignature::kStateVerified, FALSE},
    };
    ShowWorkbook(kSheet);
    for (const Case& c : cases) {
        CSignature holder;
        Load(holder);
        holder.m_pendingSign = c.pending;
        if (!c.askFirst)
            holder.SetUnsigned();
        ScriptedRunner runner;
        if (c.answer)
            runner.ExpectMessageBox(kOfferToSign, c.answer);
        if (c.logIn)
            ExpectLogIn(runner);
        EXPECT_EQ(holder.VerifyDocument(nullptr, c.offer, FALSE), c.result) << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(holder.GetState(), c.state) << c.name;
        EXPECT_EQ(holder.m_pendingSign, c.pendingAfter) << c.name;
        EXPECT_TRUE(holder.m_askBeforeSigning) << c.name << ": a macro's word counts once";
        EXPECT_EQ(TakeSounds(), c.logIn ? std::vector<std::string>{"sign"} : std::vector<std::string>{})
            << c.name;
    }
}

// The first signing: every earlier inkmark found, and the user's word when the sheet holds more inkmark
// objects than the list knows. The rule is spent once passed, before the log-in.
TEST_F(SignatureFlowTest, TheFirstSigningRuleAsksWhenTheSheetHoldsMoreInkmarks) {
    // Four objects on the sheet, three of them inkmark objects.
    const std::string sheet =
        std::string(kSheet) +
        "object\tCorvaSrv.Document\nobject\tCorvaSrv.Document\nobject\tForms.CommandButton.1\n"
        "object\tCorvaSrv.Document\n";
    struct Case {
        const char* name;
        BOOL previousValid;
        int identifiers;
        int confirmation; // the box's answer; 0: not shown
        BOOL result;
        BOOL firstSigningAfter;
    };
    const Case cases[] = {
        {"an earlier one missing", FALSE, 2, 0, FALSE, TRUE},
        {"fewer identifiers, cancelled", TRUE, 2, IDCANCEL, FALSE, TRUE},
        {"fewer identifiers, signed as is", TRUE, 2, IDOK, TRUE, FALSE},
        {"as many identifiers", TRUE, 3, 0, TRUE, FALSE},
        {"no identifiers yet", TRUE, 0, 0, TRUE, FALSE},
    };
    ShowWorkbook(sheet);
    for (const Case& c : cases) {
        CSignature holder;
        Load(holder);
        holder.SetPreviousValid(c.previousValid);
        for (int i = 0; i < c.identifiers; ++i)
            holder.AddObjectID(kEarlierId + DWORD(i));
        ScriptedRunner runner;
        if (!c.previousValid)
            runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
                EXPECT_TRUE(request.text.starts_with("Cannot sign document.")) << request.text;
                EXPECT_EQ(request.caption, "Corvane Inkmark");
                return IDOK;
            });
        if (c.confirmation)
            runner.ExpectDialog(CMessageBoxDlg::IDD, [&](ScriptedDialog& box) {
                EXPECT_EQ(box.Caption(), "Corvane Inkmark");
                EXPECT_EQ(
                    box.Text(CMessageBoxDlg::IDC_MESSAGE),
                    "Corvane cannot confirm that all previous inkmarks are valid.\nThis document should "
                    "have 2 valid inkmarks.\n Presently, only 1 inkmarks are validated, and 1 additional "
                    "OLE objects may represent additional inkmarks that have not been validated.\nIt is "
                    "recommended that you verify all inkmarks before you sign the document (run macro)");
                EXPECT_EQ(box.Text(IDOK), "Sign document as is");
                EXPECT_EQ(box.Text(IDCANCEL), "Cancel");
                box.Click(c.confirmation);
            });
        if (c.result)
            ExpectLogIn(runner);
        EXPECT_EQ(holder.SignDocument(nullptr), c.result) << c.name;
        EXPECT_TRUE(runner.Done()) << c.name;
        EXPECT_EQ(holder.GetState(), c.result ? CSignature::kStateVerified : CSignature::kStateUnsigned)
            << c.name;
        EXPECT_EQ(holder.IsFirstSigning(), c.firstSigningAfter) << c.name;
    }
}

// An object the sheet counts but cannot hand out may be an inkmark the list does not know: the user is asked
// even when the list knows as many inkmarks as were found.
TEST_F(SignatureFlowTest, AnObjectTheSheetCannotHandOutLeavesTheCountToTheUser) {
    ShowWorkbook(std::string(kSheet) + "object\tCorvaSrv.Document\nlostobject\nobject\tCorvaSrv.Document\n");
    CSignature holder;
    Load(holder);
    holder.AddObjectID(kEarlierId);
    holder.AddObjectID(kOwnId);
    ScriptedRunner runner;
    runner.ExpectDialog(CMessageBoxDlg::IDD, [](ScriptedDialog& box) {
        EXPECT_EQ(box.Text(CMessageBoxDlg::IDC_MESSAGE),
                  "Corvane cannot confirm that all previous inkmarks are valid.\nThis document should have 1 "
                  "valid inkmarks.\n Presently, only 1 inkmarks are validated, and 1 additional OLE objects "
                  "may represent additional inkmarks that have not been validated.\nIt is recommended that "
                  "you verify all inkmarks before you sign the document (run macro)");
        box.Click(IDCANCEL);
    });
    EXPECT_FALSE(holder.SignDocument(nullptr));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);
    EXPECT_TRUE(holder.IsFirstSigning());
}

TEST_F(SignatureFlowTest, ACancelledLogInSignsNothingAndShowsNothing) {
    ShowWorkbook(kSheet);
    CSignature holder;
    Load(holder);
    ScriptedRunner runner;
    runner.ExpectDialog(CVerifyPasswordDlg::kTemplateId,
                        [](ScriptedDialog& dialog) { dialog.Click(IDCANCEL); });
    EXPECT_FALSE(holder.SignDocument(nullptr));
    EXPECT_TRUE(runner.Done());
    EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);
    EXPECT_FALSE(holder.IsFirstSigning()) << "spent before the log-in";
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{});
}

// Nobody serves the spreadsheet: signing says why at each step and that the document cannot be signed;
// verifying says why and knows nothing.
TEST_F(SignatureFlowTest, WithoutASpreadsheetNothingIsSignedOrVerified) {
    CSignature holder;
    Load(holder);
    runner_.ExpectMessageBox("Can't attach dispatch!!!")
        .ExpectMessageBox(kNoSheet)
        .ExpectMessageBox("This document can not be signed");
    EXPECT_FALSE(holder.SignDocument(nullptr));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);

    holder.SetState(CSignature::kStateInvalid, FALSE);
    runner_.ExpectMessageBox("Can't attach dispatch!!!").ExpectMessageBox(kNoSheet);
    EXPECT_FALSE(holder.VerifyDocument(nullptr, TRUE, FALSE));
    EXPECT_TRUE(runner_.Done());
    EXPECT_EQ(holder.GetState(), CSignature::kStateNothingKnown);
}

// A macro asked for the last inkmark file: signing opens it without the chooser; without that word the
// user picks one, and cancelling leaves the object unsigned.
TEST_F(SignatureFlowTest, TheLastInkmarkFileIsOpenedWhenAMacroAsksForIt) {
    ShowWorkbook(kSheet);
    CString last(InkmarkPath().c_str());
    ASSERT_TRUE(InkmarkLastPath(&last, TRUE));
    {
        corvane::testing::writeMacroSetting("SigningSetting", "Setting", {{"LastFile", "1"}});
        CSignature holder;
        holder.SetPreviousValid(TRUE);
        ScriptedRunner runner;
        ExpectLogIn(runner);
        EXPECT_TRUE(holder.SignDocument(nullptr));
        EXPECT_TRUE(runner.Done());
    }
    {
        CSignature holder;
        ScriptedRunner runner;
        runner.ExpectFile("");
        EXPECT_FALSE(holder.SignDocument(nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), CSignature::kStateUnsigned);
        runner.ExpectFile("");
        EXPECT_FALSE(holder.DocumentProperties(nullptr));
        EXPECT_TRUE(runner.Done());
    }
}

// The property sheet runs over the sheet's text in the mode of a signed document, the stored range's
// description ending its results caption.
TEST_F(SignatureFlowTest, PropertiesDescribeTheStoredRange) {
    ShowWorkbook(kSheet);
    CSignature holder;
    Sign(holder);
    holder.SetRangeMode(TRUE);
    holder.m_firstRow = 1, holder.m_firstColumn = 1, holder.m_lastRow = 1, holder.m_lastColumn = 2;
    struct Case {
        BOOL rangeMode;
        const char* description;
    };
    for (const Case& c : {Case{TRUE, " From cell : A,1 To cell : B,1"}, Case{FALSE, ""}}) {
        holder.SetRangeMode(c.rangeMode);
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            auto& sheet = dynamic_cast<CDefinitions&>(dialog.Dialog());
            EXPECT_EQ(sheet.GetMode(), 2);
            EXPECT_EQ(sheet.userPage.GetVerificationText(), c.description);
            dialog.Click(IDCANCEL);
        });
        EXPECT_TRUE(holder.DocumentProperties(nullptr));
        EXPECT_TRUE(runner.Done());
        EXPECT_EQ(holder.GetState(), CSignature::kStateVerified);
    }
}

} // namespace
