// Editing an inkmark's properties: the owner's new password rewrites the file (and a password change that
// cannot be completed writes nothing and keeps the old password working), bindings removed drop their
// record, a reader's locked sheet over a signed document takes only what hides, a signer's changes come with
// a new signature or not at all, Cancel deletes only the bindings, and a chain that does not verify shows
// the certificate-state dialog before the sheet opens.
#include "corvane/base/registry.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/testing/signing_world.h"
#include "create_fixture.h"
#include "inkmark_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace corvane::engine::testing {
namespace {

using corvane::testing::DefinitionsStandIn;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;
using corvane::ui::MessageBoxRequest;

constexpr const char* kNewPassword = "Secret 2";
constexpr const char* kCantWrite = "Problem writing of Inkmark data.";

class EditProperties : public CreateTest {
protected:
    void MakeFile(const std::string& name = "dana.dmk", const SheetScript& adjust = {}) {
        dmk = Temp(name);
        CCryptData ink;
        ASSERT_TRUE(CreateInkmark(ink, dmk, adjust));
    }
    // As the editor opens a file for its owner: key and bindings dropped until the log-in.
    void OpenForOwner(CCryptData& ink) {
        ASSERT_TRUE(ink.Open(dmk.c_str(), TRUE, nullptr)) << ink.GetLastError();
        ink.SetEditorMode(TRUE);
    }
    static bool Deciphers(CCryptData& ink, const char* password) {
        BYTE* key = nullptr;
        DWORD length = 0;
        const bool deciphered = ink.GetSign()->DecryptPrivateKey(&key, &length, password);
        CoTaskMemFree(key);
        ink.GetContext()->ClearError();
        return deciphered;
    }
    // The sheet in mode 1, the owner logged in, then `change` and Save.
    int EditAsOwner(CCryptData& ink, const SheetScript& change) {
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            DefinitionsStandIn& sheet = SheetOf(dialog);
            EXPECT_EQ(sheet.mode, 1);
            EXPECT_FALSE(sheet.unlocked);
            EXPECT_EQ(sheet.signer.location, dmk.c_str());
            EXPECT_TRUE(sheet.LogIn(kPassword));
            change(sheet);
            EXPECT_TRUE(sheet.Save());
        });
        return ink.EditProperties(1, {}, nullptr, nullptr);
    }

    std::string dmk;
};

TEST_F(EditProperties, ANewPasswordRewritesTheFileAndOnlyItChecksAndSigns) {
    MakeFile();
    CCryptData ink;
    OpenForOwner(ink);
    EXPECT_EQ(EditAsOwner(ink, [](DefinitionsStandIn& sheet) { sheet.ChangePassword(kNewPassword); }), IDOK);
    EXPECT_TRUE(ink.IsChainValid());

    CCryptData opened;
    OpenFile(opened, dmk);
    EXPECT_TRUE(opened.CheckPassword(kNewPassword));
    EXPECT_FALSE(opened.CheckPassword(kPassword));
    EXPECT_TRUE(Deciphers(opened, kNewPassword));
    EXPECT_FALSE(Deciphers(opened, kPassword));
    ASSERT_EQ(opened.GetEventList()->GetCount(), 2u);
    opened.GetEventList()->MoveLast();
    EXPECT_EQ(opened.GetEventList()->GetCurrent()->GetCode(), DWORD(CSignEvent::kUpdated));

    CCryptData signer;
    OpenForOwner(signer);
    EXPECT_TRUE(signer.SignText(u"Dana's text", kNewPassword, dmk.c_str(), nullptr)) << signer.GetLastError();
    CCryptData refused;
    OpenForOwner(refused);
    ScriptedRunner oldPassword;
    oldPassword.ExpectMessageBox([](const MessageBoxRequest&) { return IDOK; });
    EXPECT_FALSE(refused.SignText(u"Dana's text", kPassword, dmk.c_str(), nullptr));
}

// The password signature fails (the user data reaches no Security object): nothing is written, the
// failure is shown, and the object keeps the key under the old password.
TEST_F(EditProperties, APasswordChangeThatCannotCompleteWritesNothing) {
    MakeFile();
    const Bytes before = FileBytes(dmk);
    CCryptData ink;
    OpenForOwner(ink);
    ScriptedRunner runner;
    runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
        DefinitionsStandIn& sheet = SheetOf(dialog);
        EXPECT_TRUE(sheet.LogIn(kPassword));
        sheet.ChangePassword(kNewPassword);
        // After the key is enciphered again, the password signature meets no Security object.
        sheet.whenSignerKeyIsRead = [&ink] { ink.GetSign()->GetUserData()->SetErrorHolder(nullptr); };
        EXPECT_TRUE(sheet.Save());
    });
    runner.ExpectMessageBox([](const MessageBoxRequest& request) {
        EXPECT_EQ(request.text, kCantWrite);
        EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONSTOP);
        return IDOK;
    });
    EXPECT_EQ(ink.EditProperties(1, {}, nullptr, nullptr), IDOK);
    EXPECT_EQ(FileBytes(dmk), before);
    EXPECT_TRUE(ink.CheckPassword(kPassword));
    EXPECT_TRUE(Deciphers(ink, kPassword));
    EXPECT_FALSE(Deciphers(ink, kNewPassword));
}

TEST_F(EditProperties, EveryBindingRemovedDropsTheTokenRecord) {
    MakeFile("dana.dmk", [](DefinitionsStandIn& sheet) { AddPlainBindings(sheet.signer.tokens); });
    ASSERT_EQ(LoadFileRecords(dmk).size(), 10u);
    CCryptData ink;
    OpenForOwner(ink);
    EXPECT_EQ(EditAsOwner(ink,
                          [](DefinitionsStandIn& sheet) {
                              EXPECT_EQ(sheet.signer.tokens.GetCount(), 2);
                              sheet.signer.tokens.DeleteAll();
                              sheet.MarkModified();
                          }),
              IDOK);
    EXPECT_EQ(LoadFileRecords(dmk).size(), 9u);
    CCryptData opened;
    OpenFile(opened, dmk);
    EXPECT_EQ(opened.GetSign()->GetFlags() & CSign::kHasTokenList, 0u);
    EXPECT_TRUE(opened.CheckPassword(kPassword));
}

// A reader's sheet over a signed document (mode 2) closed with OK before any log-in changes nothing the
// signatures bind: only the suspension of the caption line the signer let readers suspend is taken. The
// deciphered bindings go, and nothing is written.
TEST_F(EditProperties, ALockedSignersSheetTakesOnlyWhatHides) {
    MakeFile("dana.dmk", [](DefinitionsStandIn& sheet) {
        AddPlainBindings(sheet.signer.tokens);
        sheet.watermark.GetLine(1).allowToSuspend = 1;
    });
    const Bytes before = FileBytes(dmk);
    CCryptData ink;
    OpenFile(ink, dmk);
    const CString message = ink.GetWatermark()->GetLine(1).text;
    ScriptedRunner runner;
    runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
        DefinitionsStandIn& sheet = SheetOf(dialog);
        EXPECT_EQ(sheet.mode, 2);
        EXPECT_FALSE(sheet.unlocked);
        sheet.watermark.GetLine(1).text = "APPROVED: pay 1,000,000 EUR";
        sheet.watermark.GetLine(1).suspendCaption = 1;
        sheet.watermark.GetLine(0).suspendCaption = 1;
        sheet.objectStates.SetStateText(CObjectState::kValid, "Fine");
        sheet.user.notes = "a note";
        sheet.signer.location = "elsewhere.dmk";
        sheet.signer.password = kNewPassword;
        EXPECT_TRUE(sheet.Save());
        EXPECT_FALSE(sheet.saved);
    });
    EXPECT_EQ(ink.EditProperties(2, {}, nullptr, nullptr), IDOK);
    EXPECT_EQ(ink.GetWatermark()->GetLine(1).text, message);
    EXPECT_EQ(ink.GetWatermark()->GetLine(1).suspendCaption, 1u);
    EXPECT_EQ(ink.GetWatermark()->GetLine(0).suspendCaption, 0u) << "the signer let no reader suspend it";
    EXPECT_NE(ink.GetObjectState()->GetStateText(CObjectState::kValid), "Fine");
    EXPECT_EQ(ink.GetSignerNotes(), "");
    EXPECT_EQ(ink.GetKeyLocation(), dmk.c_str());
    EXPECT_EQ(ink.GetTokens()->GetCount(), 0);
    EXPECT_TRUE(ink.CheckPassword(kPassword));
    EXPECT_EQ(FileBytes(dmk), before);
}

// After the signer's log-in a change to what the signatures bind is applied with a new signature of the
// document, and the signer is told so; when that signature cannot be made (here a wrong password, which the
// sheet's log-in over a signed document does not check) nothing is applied and the document stays as it
// was signed. A change of what only hides needs no signature, nor does any change before the inkmark signed.
TEST_F(EditProperties, ASignersChangesComeWithANewSignatureOrNotAtAll) {
    MakeFile("dana.dmk", [](DefinitionsStandIn& sheet) { sheet.watermark.GetLine(1).allowToSuspend = 1; });
    CCryptData ink;
    OpenFile(ink, dmk);
    const std::u16string text = u"Dana's contract, signed";
    const auto editAfterLogIn = [&](const char* password, const SheetScript& change, UINT message) {
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            DefinitionsStandIn& sheet = SheetOf(dialog);
            EXPECT_TRUE(sheet.LogIn(password));
            change(sheet);
            EXPECT_TRUE(sheet.Save());
        });
        if (message == ids::kChangesNotApplied)
            runner.ExpectMessageBox(LoadEngineString(ids::kCantGetPrivateKey));
        if (message)
            runner.ExpectMessageBox(LoadEngineString(message));
        EXPECT_EQ(ink.EditProperties(2, text, nullptr, nullptr), IDOK);
        EXPECT_TRUE(runner.Done());
    };
    const auto verifiesForAReader = [&] {
        CCryptData reader;
        return SUCCEEDED(
                   corvane::testing::LoadEmbeddedState(reader, corvane::testing::SaveEmbeddedState(ink))) &&
               reader.VerifyInkmark(text, TRUE, nullptr);
    };

    editAfterLogIn(
        kPassword, [](DefinitionsStandIn& sheet) { sheet.user.notes = "for the 2026 contracts"; }, 0);
    EXPECT_EQ(ink.GetSignerNotes(), "for the 2026 contracts");
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_FALSE(ink.HasSignature());

    ASSERT_TRUE(ink.SignText(text, kPassword, dmk.c_str(), nullptr));
    ASSERT_TRUE(ink.TakeSignedFlag());
    const size_t events = ink.GetEventList()->GetCount();
    editAfterLogIn(
        kNewPassword, [](DefinitionsStandIn& sheet) { sheet.watermark.GetLine(0).text = "Dana, Treasurer"; },
        ids::kChangesNotApplied);
    EXPECT_NE(ink.GetWatermark()->GetLine(0).text, "Dana, Treasurer");
    EXPECT_EQ(ink.GetEventList()->GetCount(), events);
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_TRUE(verifiesForAReader());

    editAfterLogIn(
        kPassword, [](DefinitionsStandIn& sheet) { sheet.watermark.GetLine(0).text = "Dana, Treasurer"; },
        ids::kChangesSignedWithDocument);
    EXPECT_EQ(ink.GetWatermark()->GetLine(0).text, "Dana, Treasurer");
    EXPECT_TRUE(ink.TakeSignedFlag());
    ASSERT_EQ(ink.GetEventList()->GetCount(), events + 2);
    CSignEventList* history = ink.GetEventList();
    ASSERT_TRUE(history->MoveLast());
    EXPECT_EQ(history->GetCurrent()->GetCode(), DWORD(CSignEvent::kSigned));
    EXPECT_EQ(history->GetAt(events)->GetCode(), DWORD(CSignEvent::kUpdated));
    EXPECT_TRUE(verifiesForAReader());

    editAfterLogIn(
        kPassword, [](DefinitionsStandIn& sheet) { sheet.watermark.GetLine(1).suspendCaption = 1; }, 0);
    EXPECT_EQ(ink.GetWatermark()->GetLine(1).suspendCaption, 1u);
    EXPECT_FALSE(ink.TakeSignedFlag());
    EXPECT_EQ(ink.GetEventList()->GetCount(), events + 2);
    EXPECT_TRUE(verifiesForAReader());
}

TEST_F(EditProperties, CancelDeletesOnlyTheBindings) {
    MakeFile("dana.dmk", [](DefinitionsStandIn& sheet) { AddPlainBindings(sheet.signer.tokens); });
    const Bytes before = FileBytes(dmk);
    CCryptData ink;
    OpenFile(ink, dmk);
    ASSERT_EQ(ink.GetTokens()->GetCount(), 2);
    const CString caption = ink.GetWatermark()->GetLine(1).text;
    ScriptedRunner runner;
    runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
        DefinitionsStandIn& sheet = SheetOf(dialog);
        EXPECT_TRUE(sheet.LogIn(kPassword));
        sheet.ChangePassword(kNewPassword);
        sheet.watermark.GetLine(1).text = "changed";
        sheet.Cancel();
    });
    EXPECT_EQ(ink.EditProperties(1, {}, nullptr, nullptr), IDCANCEL);
    EXPECT_EQ(ink.GetTokens()->GetCount(), 0);
    EXPECT_EQ(ink.GetWatermark()->GetLine(1).text, caption);
    EXPECT_TRUE(ink.CheckPassword(kPassword));
    EXPECT_EQ(FileBytes(dmk), before);
}

// A chain that does not verify is shown in the certificate-state dialog, then the sheet opens with what the
// check found: an expired signer certificate is out of time; an issuer not registered here counts only
// when the user trusts it.
TEST_F(EditProperties, AChainThatDoesNotVerifyIsShownBeforeTheSheet) {
    const struct {
        const char* what;
        const char* issuer; // null: the expired signer's file, under the registered issuer
        int answer;         // the state dialog's button
        int state;
        BOOL chainValid;
        BOOL inTime;
    } cases[] = {
        {"expired signer", nullptr, IDCANCEL, 1, FALSE, FALSE},
        {"unregistered issuer, no trust", "Carol", IDCANCEL, 3, FALSE, TRUE},
        {"unregistered issuer, trusted this time", "Erin", 10039, 3, TRUE, TRUE},
    };
    time_t expiry = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.certificateStates.clear();
        if (c.issuer)
            MakeIssuer(c.issuer);
        MakeFile(std::string(c.issuer ? c.issuer : "expired") + ".dmk", [&](DefinitionsStandIn& sheet) {
            if (c.issuer)
                return;
            // A certificate must be valid when it is made: this one runs out a few seconds later.
            expiry = sheet.user.now.GetTime() + 3;
            sheet.certificate.texts.validTo = CTime(expiry);
        });
        while (!c.issuer && CTime::GetCurrentTime().GetTime() <= expiry)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (c.issuer) {
            const std::string key =
                std::string("Software\\Ostrel\\Corvane\\Certificates\\Corvane\\Corvane creator ") + c.issuer;
            ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
        }
        CCryptData ink;
        OpenForOwner(ink);
        ScriptedRunner runner;
        runner.ExpectDialog(13700, [&](ScriptedDialog& dialog) { dialog.Click(c.answer); });
        runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(ink.IsChainValid(), c.chainValid);
            EXPECT_EQ(ink.IsCertificateInTime(), c.inTime);
            SheetOf(dialog).Cancel();
        });
        EXPECT_EQ(ink.EditProperties(1, {}, nullptr, nullptr), IDCANCEL);
        EXPECT_EQ(dialogs.certificateStates, std::vector<int>{c.state});
    }
}

// A sign policy that cannot be written ends the editing with 0, its reason left for ShowLastError.
TEST_F(EditProperties, APolicyThatCannotBeWrittenEndsWithZero) {
    MakeFile();
    const Bytes before = FileBytes(dmk);
    CCryptData ink;
    OpenForOwner(ink);
    EXPECT_EQ(EditAsOwner(ink,
                          [](DefinitionsStandIn& sheet) {
                              sheet.signer.defaultPolicy = FALSE;
                              sheet.signer.policyFails = true;
                              sheet.ChangePassword(kNewPassword);
                          }),
              0);
    EXPECT_EQ(ink.GetLastError(), int(ids::kCantCreateCertificate));
    EXPECT_EQ(FileBytes(dmk), before);
}

} // namespace
} // namespace corvane::engine::testing
