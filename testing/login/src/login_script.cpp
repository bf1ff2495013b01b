/*
 * Types a password into the signer log-in dialog, clicks OK and reports the outcome.
 */
#include "corvane/testing/login_script.h"

#include "corvane/engine_ui/verify_password_dlg.h"

#include <gtest/gtest.h>

namespace corvane::testing {

bool LogInWithPassword(ScriptedDialog& dialog, const std::string& password) {
    auto* login = dynamic_cast<CVerifyPasswordDlg*>(&dialog.Dialog());
    EXPECT_NE(login, nullptr) << "not the signer log-in dialog";
    // EXPECT_NE lets the function run on, so null must be caught here.
    if (!login)
        return false;
    dialog.SetText(CVerifyPasswordDlg::kPasswordEdit, password);
    dialog.Click(IDOK);
    return login->IsEnded() && login->GetModalResult() == IDOK;
}

} // namespace corvane::testing
