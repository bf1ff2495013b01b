#include "corvane/testing/login_script.h"

#include "corvane/engine/crypt_data.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine_ui/verify_password_dlg.h"

#include <gtest/gtest.h>

namespace corvane::testing {

namespace {

constexpr int kPasswordInvalid = 61488;
constexpr int kWrongInkmarkFile = 61490;

bool Fail(CCryptData& inkmark, int id) {
    if (inkmark.GetLastError() == 0)
        inkmark.GetContext()->SetError(id);
    return false;
}

bool RunOkSteps(CVerifyPasswordDlg& dialog) {
    CCryptData* inkmark = dialog.GetCryptData();
    if (!inkmark || !dialog.UpdateData(TRUE))
        return false;
    inkmark->GetContext()->ClearError();
    const CString path = dialog.GetPathName();
    if (dialog.GetMode() == LogInSetup::kSign &&
        (inkmark->GetKeyLocation().IsEmpty() || inkmark->GetLastError() != 0) &&
        !inkmark->Open(path, TRUE, nullptr))
        return false;
    CString password;
    if (!dialog.GetPassword(&password) || !inkmark->CheckPassword(password))
        return Fail(*inkmark, kPasswordInvalid);
    int messageId = 0;
    if (!inkmark->Login(dialog.GetSignText(), password, path, &messageId, dialog.GetSkipTokenCheck(),
                        &dialog))
        return Fail(*inkmark, messageId ? messageId : kWrongInkmarkFile);
    if (dialog.GetMode() == LogInSetup::kSign &&
        !inkmark->SignText(dialog.GetSignText(), password, path, &dialog))
        return Fail(*inkmark, kWrongInkmarkFile);
    dialog.EndDialog(IDOK);
    return true;
}

} // namespace

bool LogInWithPassword(ScriptedDialog& dialog, const std::string& password) {
    auto* login = dynamic_cast<CVerifyPasswordDlg*>(&dialog.Dialog());
    EXPECT_NE(login, nullptr) << "not the signer log-in dialog";
    if (!login)
        return false;
    dialog.SetText(CVerifyPasswordDlg::kPasswordEdit, password);
    return RunOkSteps(*login);
}

} // namespace corvane::testing
