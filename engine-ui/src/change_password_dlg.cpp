/*
 * Asks for the old password, the new one and its confirmation, and closes with IDOK only when all
 * three pass. SetCurrentPassword must be called before DoModal, since it decides whether the old
 * password can be typed at all. The edits are copied to the members whenever one loses the focus
 * and again in OnOK, which checks them in turn and reports the first failure through Refuse.
 */
#include "change_password_dlg.h"

#include "corvane/engine/messages.h"
#include "corvane/ui/data_exchange.h"
#include "engine_icons.h"

using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kIconId = 17000;
constexpr UINT kWrongOldPassword = 61484;
constexpr UINT kTooShort = 61485;
constexpr UINT kNotConfirmed = 61486;
constexpr int kShortestPassword = 6;
constexpr int kEdits[] = {CChangePasswordDlg::kOldPassword, CChangePasswordDlg::kNewPassword,
                          CChangePasswordDlg::kVerifyPassword};

DialogTemplate changePasswordTemplate() {
    constexpr DWORD password = ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP;
    return DialogTemplate{
        CChangePasswordDlg::kTemplateId,
        "Change password",
        200,
        96,
        {
            {IDC_STATIC, ControlKind::Static, "&Old Password", 7, 9, 60, 8},
            {CChangePasswordDlg::kOldPassword, ControlKind::Edit, "", 72, 7, 121, 12, password},
            {IDC_STATIC, ControlKind::Static, "&New Password", 7, 27, 60, 8},
            {CChangePasswordDlg::kNewPassword, ControlKind::Edit, "", 72, 25, 121, 12, password},
            {IDC_STATIC, ControlKind::Static, "&Verify Password", 7, 45, 60, 8},
            {CChangePasswordDlg::kVerifyPassword, ControlKind::Edit, "", 72, 43, 121, 12, password},
            {IDOK, ControlKind::DefPushButton, "OK", 35, 72, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 89, 72, 50, 14, WS_TABSTOP},
            {IDHELP, ControlKind::PushButton, "&Help", 143, 72, 50, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

} // namespace

CChangePasswordDlg::CChangePasswordDlg(CWnd* parent) : CEngineDialog(changePasswordTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP}, {}};
    for (int edit : kEdits)
        MapControl(edit, EN_KILLFOCUS, &CChangePasswordDlg::OnLeaveEdit);
    MapControl(IDHELP, BN_CLICKED, &CChangePasswordDlg::OnHelpButton);
}

// With no current password the old-password edit is disabled. m_old then stays empty and equals
// m_current, so the first check in OnOK passes by itself.
BOOL CChangePasswordDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    EnableToolTips(TRUE);
    corvane::engine_ui::ShowEngineIcon(this, kIconId);
    for (int edit : kEdits)
        static_cast<CEdit*>(GetDlgItem(edit))->LimitToCodePage();
    if (m_current.IsEmpty())
        GetDlgItem(kOldPassword)->EnableWindow(FALSE);
    return TRUE;
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, kNewPassword, m_new);
    DDX_Text(dx, kVerifyPassword, m_confirm);
    DDX_Text(dx, kOldPassword, m_old);
}

void CChangePasswordDlg::OnLeaveEdit() {
    UpdateData(TRUE);
}

// The members are read afresh, so an edit that still has the focus counts too, and so does
// everything retyped after a refusal.
void CChangePasswordDlg::OnOK() {
    UpdateData(TRUE);
    if (m_old != m_current)
        return Refuse(kWrongOldPassword, kOldPassword);
    // Trimming comes before the length check, so padding cannot make up the length: "  abcde " has
    // eight characters but counts as five and is refused. Only the member is trimmed; the edit
    // keeps what was typed.
    m_new.TrimLeft();
    m_new.TrimRight();
    if (m_new.GetLength() < kShortestPassword)
        return Refuse(kTooShort, kNewPassword);
    // The confirmation counts as typed: blanks at its ends make it differ.
    if (m_new != m_confirm)
        return Refuse(kNotConfirmed, kVerifyPassword);
    EndDialog(IDOK);
}

// The message box is modal, so the focus is set after it closes and lands on the edit to correct.
void CChangePasswordDlg::Refuse(UINT messageId, int controlId) {
    EngineMessageBox(messageId, this, MB_ICONSTOP);
    GetDlgItem(controlId)->SetFocus();
}

void CChangePasswordDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
