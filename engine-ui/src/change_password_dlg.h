// "Change password" (dialog 14100): sets or changes an inkmark's password. The old password must be typed
// when there is one; the new one must have at least six characters (blanks at its ends do not count) and
// be typed twice. Every edit takes only characters of the ANSI code page.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"

class CChangePasswordDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 14100;
    static constexpr int kOldPassword = 10016;
    static constexpr int kNewPassword = 10001;
    static constexpr int kVerifyPassword = 10000;

    explicit CChangePasswordDlg(CWnd* parent = nullptr);

    // The inkmark's password; empty for an inkmark without one.
    void SetCurrentPassword(const CString& password) { m_current = password; }
    // After IDOK: the new password, without blanks at its ends.
    const CString& GetNewPassword() const { return m_new; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void OnLeaveEdit();
    void OnHelpButton();
    // Shows message `id` and puts the focus on control `id`; the dialog stays open.
    void Refuse(UINT messageId, int controlId);

    CString m_new;
    CString m_confirm;
    CString m_old;
    CString m_current;
};
