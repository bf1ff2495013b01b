// The engine as the control carries it: its dialogs, but no card reader and no directory client, so the
// directory query's OK searches nothing and leaves the dialog and the saved servers as they were.
#include "corvane/engine/ldap_servers.h"
#include "corvane/engine/token_readers.h"
#include "corvane/engine_ui/ldap_query_dlg.h"
#include "corvane/testing/scripted_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlBuildOfTheEngine, ReadsNoCardAndQueriesNoDirectory) {
    BYTE* serial = nullptr;
    int length = 0, reason = 0;
    EXPECT_FALSE(GetSmartcardSerial(&serial, &length, &reason));

    const std::vector<std::string> saved = {"ldap.one.test", "ldap.two.test"};
    ASSERT_TRUE(corvane::engine::SaveLdapServers(saved));
    IEnumCertificate* slot = nullptr;
    CLDAPQueryDlg dialog;
    dialog.SetSignerSlot(&slot);
    corvane::testing::ScriptedRunner runner;
    runner.ExpectDialog(10291, [](corvane::testing::ScriptedDialog& query) {
        query.SetText(10290, "alice@x.test");
        query.SetText(10281, "ldap.new.test");
        query.Click(IDOK);
        EXPECT_TRUE(query.IsOpen()) << "only Cancel ends the query";
        EXPECT_EQ(query.Position(10266), 0);
        query.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(runner.Done());
    EXPECT_TRUE(runner.MessageBoxes().empty());
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(corvane::engine::LoadLdapServers(), saved) << "the server list is unchanged";
}

} // namespace
