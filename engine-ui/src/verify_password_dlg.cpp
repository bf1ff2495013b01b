#include "corvane/engine_ui/verify_password_dlg.h"

#include "corvane/engine/messages.h"
#include "corvane/engine/password_text.h"
#include "corvane/ui/data_exchange.h"

#include <openssl/crypto.h>

namespace {

constexpr UINT kTitleId = 61532; // "Signer's Log-in"

DialogTemplate LogInTemplate() {
    return DialogTemplate{
        CVerifyPasswordDlg::kTemplateId,
        "Verify password",
        226,
        92,
        {
            {-1, ControlKind::GroupBox, "", 7, 4, 212, 60},
            {-1, ControlKind::Static, "&Password", 14, 16, 50, 8},
            {CVerifyPasswordDlg::kPasswordEdit, ControlKind::Edit, "", 70, 14, 140, 12,
             ES_PASSWORD | ES_AUTOHSCROLL},
            {-1, ControlKind::Static, "&Inkmark file", 14, 38, 50, 8},
            {CVerifyPasswordDlg::kFileEdit, ControlKind::Edit, "", 70, 36, 100, 12, ES_AUTOHSCROLL},
            {CVerifyPasswordDlg::kBrowseButton, ControlKind::PushButton, "&Browse", 174, 35, 36, 14},
            {IDOK, ControlKind::DefPushButton, "OK", 49, 70, 50, 14},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 103, 70, 50, 14},
            {IDHELP, ControlKind::PushButton, "&Help", 157, 70, 50, 14},
        }};
}

} // namespace

CVerifyPasswordDlg::CVerifyPasswordDlg(CWnd* parent) : CDialog(LogInTemplate(), parent) {}

CVerifyPasswordDlg::~CVerifyPasswordDlg() {
    OPENSSL_cleanse(typedPassword_.data(), typedPassword_.size() * sizeof(char16_t));
}

BOOL CVerifyPasswordDlg::GetPassword(CString* password) const {
    return corvane::engine::PasswordFromWide(typedPassword_, password);
}

BOOL CVerifyPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadEngineString(kTitleId));
    SetDlgItemText(kFileEdit, path_);
    return TRUE;
}

void CVerifyPasswordDlg::DoDataExchange(CDataExchange* dx) {
    if (!dx->m_bSaveAndValidate)
        return;
    OPENSSL_cleanse(typedPassword_.data(), typedPassword_.size() * sizeof(char16_t));
    if (CWnd* edit = GetDlgItem(kPasswordEdit))
        edit->GetWindowText(typedPassword_);
    DDX_Text(dx, kFileEdit, path_);
}
