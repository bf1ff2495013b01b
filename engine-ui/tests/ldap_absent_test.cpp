// In a program without the directory client, the query finds no library and does nothing.
#include "corvane/engine_ui/ldap_query_dlg.h"
#include "corvane/testing/scripted_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(LdapAbsent, QueryDoesNothing) {
    IEnumCertificate* slot = nullptr;
    CLDAPQueryDlg dialog;
    dialog.SetSignerSlot(&slot);
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(10291, [](corvane::testing::ScriptedDialog& d) {
        d.SetText(10290, "alice@x.test");
        d.SetText(10281, "127.0.0.1:1");
        ASSERT_TRUE(d.IsEnabled(IDOK));
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.Position(10266), 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(runner.MessageBoxes().empty());
}

} // namespace
