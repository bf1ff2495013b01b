// Tables: certificate results as texts and as certificate-state dialogs, hexadecimal text, and the user's
// and computer's names.
#include "corvane/base/identity.h"
#include "corvane/engine/hex_text.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/user_names.h"
#include "corvane/services/results.h"
#include "corvane/testing/scripted_runner.h"
#include "dialog_stand_ins.h"

#include <gtest/gtest.h>
#include <string>

namespace corvane::engine::testing {
namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

// The rows walk through the codes 0x80300200 to 0x8030020A and then probe around them: one just
// below, one above, and 0x80400205, which shares its low word with the "unsigned" result but
// differs in its upper half. Those three, E_FAIL and S_OK give an empty text, so the whole code
// decides and not just its last digits.
TEST(CertificateTexts, EachCertificateResultHasItsText) {
    const std::pair<HRESULT, const char*> cases[] = {
        {hresult(0x80300200), "Certificate index is invalid."},
        {hresult(0x80300201), "Public Key is invalid."},
        {hresult(0x80300202), "Certificate is not registerd."},
        {hresult(0x80300203), "Certificate is invalid."},
        {hresult(0x80300204), "Certificate is out of date."},
        {hresult(0x80300205), "Certificate is unsigned."},
        {hresult(0x80300206), "Certificate has not been initialized."},
        {hresult(0x80300207), "Revocation check failed."},
        {hresult(0x80300208), "Time validity fail."},
        {hresult(0x80300209), "Certificate signature is invalid."},
        {hresult(0x8030020A), "Certificate issuer not found."},
        {hresult(0x803001FF), ""},
        {hresult(0x80300211), ""},
        {hresult(0x80400205), ""},
        {E_FAIL, ""},
        {S_OK, ""},
    };
    for (const auto& [hr, text] : cases)
        EXPECT_EQ(CertificateErrorText(hr), text) << std::hex << DWORD(hr);
}

// Three things are tied together for each result: the state handed to the dialog, the text and
// buttons it shows, and the number returned for the button pressed. E_FAIL stands for results
// without a case of their own, which end in state 0. In state 3, button 10038 answers 1, 10039
// answers 2 and cancelling answers 0.
TEST(CertificateTexts, EachResultShowsItsStateAndTheAnswerComesBack) {
    struct Case {
        HRESULT hr;
        int state;
        int button; // pressed in the dialog
        int answer;
        const char* message;
    };
    const Case cases[] = {
        {AMBR_E_NOT_TRUSTED_EDITOR, 3, 10038, 1,
         "The certificate is unknown. Do you trust to this certificate ?"},
        {AMBR_E_NOT_TRUSTED_EDITOR, 3, 10039, 2,
         "The certificate is unknown. Do you trust to this certificate ?"},
        {AMBR_E_NOT_TRUSTED_EDITOR, 3, IDCANCEL, 0,
         "The certificate is unknown. Do you trust to this certificate ?"},
        {AMBR_E_CERT_TIME, 1, IDCANCEL, 0, "The certificate is expired"},
        {AMBR_E_ISSUER_TIME, 1, IDCANCEL, 0, "The certificate is expired"},
        {AMBR_E_ISSUER_NOT_FOUND, 2, IDCANCEL, 0,
         "The issuer was not found. Unable to verify certificate list."},
        {AMBR_E_ISSUER_SIGNATURE, 0, IDCANCEL, 0, "The certificate is invalid"},
        {AMBR_E_BAD_SIGNATURE, 0, IDCANCEL, 0, "The certificate is invalid"},
        {E_FAIL, 0, IDCANCEL, 0, "The certificate is invalid"},
    };
    StandInDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedRunner runner;
        // Queued before the call below, because the handler runs while ShowCertificateState is
        // still waiting for its dialog; the click at its end is what lets that call return.
        runner.ExpectDialog(13700, [&](ScriptedDialog& dialog) {
            EXPECT_EQ(dialog.Text(1040), c.message);
            // Only an unknown certificate can be trusted.
            EXPECT_EQ(dialog.IsEnabled(10038), c.state == 3);
            EXPECT_EQ(dialog.IsEnabled(10039), c.state == 3);
            EXPECT_EQ(dialog.Text(IDCANCEL), c.state == 3 ? "No trust" : "Cancel");
            dialog.Click(c.button);
        });
        EXPECT_EQ(ShowCertificateState(nullptr, c.hr, nullptr), c.answer);
        // `dialogs` outlives the rows and collects their states, so the last entry is the one this
        // row added.
        EXPECT_EQ(dialogs.certificateStates.back(), c.state);
    }
}

// No StandInDialogs object is made here, so the calls meet the engine's defaults. The answers must
// equal a cancelled dialog, so that a host without dialogs does not trust a certificate or accept
// a sheet by accident.
TEST(CertificateTexts, WithNoDialogsInstalledEveryDialogAnswersAsCancelled) {
    EXPECT_EQ(RunCertificateStateDialog(nullptr, 3, nullptr), 0);
    EXPECT_EQ(EngineDialogs().RunCannotSave(nullptr, nullptr), IDCANCEL);
    EXPECT_FALSE(EngineDialogs().RunCertSheet({}).accepted);
}

// HexToBytes needs whole pairs, so "ABC" fails there yet reads as a number. ParseHex does not
// refuse anything: a character that is no digit counts as 0, so "12 34" becomes 0x12034. Digits
// beyond eight push the first ones out, so "1FFFFFFFF" leaves 0xFFFFFFFF.
TEST(HexText, TextsToBytesAndNumbers) {
    struct Case {
        const char* text;
        BOOL isHex;
        BOOL bytesRead;
        std::vector<BYTE> bytes;
        DWORD parsed;
        BOOL dwordRead;
        DWORD dword;
    };
    const Case cases[] = {
        {"0aFf", TRUE, TRUE, {0x0A, 0xFF}, 0x0AFF, TRUE, 0x0AFF},
        {"", TRUE, TRUE, {}, 0, TRUE, 0},
        {"ABC", TRUE, FALSE, {}, 0xABC, TRUE, 0xABC},
        {"0G", FALSE, FALSE, {}, 0x00, FALSE, 0},
        {"G1", FALSE, FALSE, {}, 0x01, FALSE, 0},
        {"12 34", FALSE, FALSE, {}, 0x12034, FALSE, 0},
        {"DEADBEEF", TRUE, TRUE, {0xDE, 0xAD, 0xBE, 0xEF}, 0xDEADBEEF, TRUE, 0xDEADBEEF},
        {"1FFFFFFFF", TRUE, FALSE, {}, 0xFFFFFFFF, TRUE, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsHexString(c.text), c.isHex);
        EXPECT_EQ(ParseHex(c.text), c.parsed);
        for (BOOL task : {FALSE, TRUE}) {
            BYTE* bytes = nullptr;
            // A wrong value on purpose: the empty text must set it to 0, or the vector below would
            // be built from 99 bytes.
            unsigned length = 99;
            EXPECT_EQ(HexToBytes(c.text, &bytes, &length, task), c.bytesRead);
            if (!c.bytesRead)
                continue;
            EXPECT_EQ(std::vector<BYTE>(bytes, bytes + length), c.bytes);
            // The flag chose the allocator inside HexToBytes, so the release has to follow the
            // same flag.
            task ? CoTaskMemFree(bytes) : delete[] bytes;
        }
        DWORD value = 0;
        EXPECT_EQ(HexToDword(c.text, &value), c.dwordRead);
        // For refused texts this expects the starting 0, so no half-read number reaches the
        // caller.
        EXPECT_EQ(value, c.dword);
    }
    // The caller's preset value is where the digits start.
    DWORD preset = 0x1;
    EXPECT_TRUE(HexToDword("F", &preset));
    // 0x1 moves up one digit and F is added: 0x1 * 16 + 15 = 0x1F.
    EXPECT_EQ(preset, 0x1Fu);
}

TEST(UserNames, TheNamesAsTheSystemGivesThem) {
    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    EXPECT_EQ(GetUserNameTrimmed(), CString(user));
    char computer[MAX_COMPUTERNAME_LENGTH + 1];
    // The first call overwrote `size` with the length of the user's name, so it must be set to the
    // new buffer's size again.
    size = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &size));
    EXPECT_EQ(GetComputerNameTrimmed(), CString(computer));
    // Rules out that the first comparison held merely because both names were empty.
    EXPECT_FALSE(GetUserNameTrimmed().IsEmpty());
}

} // namespace
} // namespace corvane::engine::testing
