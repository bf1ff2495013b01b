/*
 * Supplies what creating an inkmark needs and plays the user while it happens. SetUp makes and
 * installs an issuer, then writes the font file, and both must be ready before CreateInkmark is
 * called. CreateInkmark queues the definitions sheet, the file name and the success box in the
 * order Create asks for them. The remaining helpers open the result and verify its certificate
 * chain.
 */
#include "create_fixture.h"

#include "corvane/engine/issuer_certificate.h"
#include "corvane/testing/test_fonts.h"

#include <gtest/gtest.h>

namespace corvane::engine::testing {

using corvane::testing::DefinitionsStandIn;
using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

void CreateTest::SetUp() {
    IssuerTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so it has to be noticed here
    // before an issuer is made.
    if (HasFatalFailure())
        return;
    MakeIssuer("Alice");
    fontPath = Temp("dana.ttf");
    const std::vector<uint8_t> font = corvane::testing::MakeBlankGlyphFont(kFaceName);
    WriteFileBytes(fontPath, Bytes(font.begin(), font.end()));
}

std::string CreateTest::MakeIssuer(const std::string& name) {
    const std::string crf = Temp(name + ".crf");
    const std::string prk = Temp(name + ".prk");
    IssuerAnswers answers;
    answers.displayName = name + " Issuer";
    // Issuers made within one second would share the id the sheet makes from the time.
    dialogs.certificateId = CString(("Corvane creator " + name).c_str());
    EXPECT_TRUE(CreateIssuer(crf, prk, FALSE, answers));
    SignAsAdministration(crf);
    ScriptedRunner runner;
    // The certificate is asked for first and the key second; swapping these lines would answer
    // with the wrong files.
    runner.ExpectFile(crf);
    runner.ExpectFile(prk);
    runner.ExpectMessageBox("Registry has been updated successfully");
    EXPECT_TRUE(UseIssuerCertificate());
    return prk;
}

CSigShow CreateTest::Drawing() {
    CSigShow drawing;
    // Seven x,y pairs, split by the counts as 4 + 3 = 7 into a rectangle and a triangle, all
    // within the 200 by 100 area.
    std::vector<WORD> points = {0, 0, 120, 0, 120, 90, 0, 90, 140, 90, 170, 10, 199, 90};
    std::vector<WORD> counts = {4, 3};
    drawing.SetPoints(points, counts, 2, 200, 100);
    return drawing;
}

void CreateTest::FillNewSheet(DefinitionsStandIn& sheet, const SheetScript& adjust) {
    sheet.FillSigner("Dana Signer", "dana@example.org", kPassword);
    sheet.user.description = "Dana's inkmark";
    // Calling an empty std::function would throw, and the default argument is empty.
    if (adjust)
        adjust(sheet);
}

BOOL CreateTest::CreateInkmark(CCryptData& ink, const std::string& dmk, const SheetScript& adjust) {
    ScriptedRunner runner;
    runner.ExpectDialog(61522, [&](ScriptedDialog& dialog) {
        DefinitionsStandIn& sheet = SheetOf(dialog);
        FillNewSheet(sheet, adjust);
        EXPECT_TRUE(sheet.Save());
    });
    runner.ExpectFile(dmk);
    runner.ExpectMessageBox(kCreated);
    return ink.Create(kFaceName, fontPath.c_str(), Drawing(), nullptr);
}

ISecurity* CreateTest::InkSecurity(CCryptData& ink) {
    ISecurity* security = nullptr;
    EXPECT_TRUE(ink.GetContext()->GetSecurity(&security));
    return security;
}

HRESULT CreateTest::ChainResult(CCryptData& ink) {
    ICertificate* invalid = nullptr;
    return ink.GetCertificateList()->Verify(InkSecurity(ink), 1, &invalid);
}

void CreateTest::OpenFile(CCryptData& ink, const std::string& dmk) {
    ASSERT_TRUE(ink.Open(dmk.c_str(), FALSE, nullptr)) << ink.GetLastError();
}

DefinitionsStandIn& SheetOf(ScriptedDialog& dialog) {
    return dynamic_cast<DefinitionsStandIn&>(dialog.Dialog());
}

} // namespace corvane::engine::testing
