// The Primary page's warning for an issuer whose certificate the administration has not signed: its text,
// red on grey, as the page shows it.
#include "certificate_fixture.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/testing/scripted_runner.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using corvane::testing::ScriptedDialog;
using corvane::testing::ScriptedRunner;

// Shows the definitions sheet twice, once with only the master in the certificate chain and once
// with an issuer added to it, and reads the warning field of the user page. The first run is the
// control: the field must be empty. In the second the text is compared and the widget is painted
// into an image, whose pixels are searched for the two colours.
class IssuerWarning : public corvane::engine_ui::fixtures::CertificateTest {};

// One matching pixel is enough, since the edges of drawn text may be blends of both colours. The
// mask drops the alpha byte: qRgb(255, 0, 0) is 0xFFFF0000 and is compared as 0xFF0000.
bool Shows(const QImage& picture, QRgb colour) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

TEST_F(IssuerWarning, AnIssuerTheAdministrationDidNotSignIsShownInRedOnGrey) {
    for (const bool withIssuer : {false, true}) {
        SCOPED_TRACE(withIssuer ? "an unsigned issuer" : "the master alone");
        CCryptData ink;
        IEnumCertificate* chain = ink.GetCertificateList();
        ICertificate* master = nullptr;
        ASSERT_EQ(chain->GetMemMaster(&master), S_OK);
        ASSERT_EQ(chain->AddCertificate(master), S_OK);
        if (withIssuer)
            AddChild(chain, {{{"Certificate role", "Issuer"}}});
        CDefinitions sheet(61522, nullptr, 0);
        // Modes and data go in before DoModal, which does not return until the callback cancels
        // the sheet.
        sheet.SetMode(kDefinitionsOwner, &ink);
        sheet.UserPage().SetModeAndTime(kDefinitionsOwner, CTime::GetCurrentTime());
        sheet.SignerPage().SetModeWithDocument(kDefinitionsOwner, "x.dmk", {});
        sheet.WaterPage().SetMode(kDefinitionsOwner);
        ScriptedRunner runner;
        runner.ExpectDialog(61522, [&](ScriptedDialog& d) {
            if (!withIssuer) {
                EXPECT_EQ(d.Text(CUserPage::kIssuerWarning), "");
            } else {
                EXPECT_EQ(d.Text(CUserPage::kIssuerWarning),
                          "Issuer's Corvane certificate does not\rindicate reception by Ostrel !!!");
                const QImage shown =
                    sheet.userPage.GetDlgItem(CUserPage::kIssuerWarning)->GetSafeWidget()->grab().toImage();
                EXPECT_TRUE(Shows(shown, qRgb(255, 0, 0)));
                EXPECT_TRUE(Shows(shown, qRgb(0xC0, 0xC0, 0xC0)));
            }
            d.Click(IDCANCEL);
        });
        sheet.DoModal();
    }
}

} // namespace
