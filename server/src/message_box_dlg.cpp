/*
 * Builds a message box from a fixed template and, as it opens, replaces only the texts its caller
 * set, so the setters must run before the box is shown.
 */
#include "message_box_dlg.h"

namespace {

DialogTemplate messageBoxTemplate() {
    return DialogTemplate{
        CMessageBoxDlg::IDD,
        "Dialog",
        260,
        120,
        {
            {CMessageBoxDlg::IDC_MESSAGE, ControlKind::Static, "Static", 7, 7, 246, 84},
            {IDOK, ControlKind::DefPushButton, "OK", 73, 99, 80, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 163, 99, 80, 14, WS_TABSTOP},
        },
    };
}

} // namespace

CMessageBoxDlg::CMessageBoxDlg(CWnd* parent) : CDialog(messageBoxTemplate(), parent) {}

BOOL CMessageBoxDlg::OnInitDialog() {
    // The base class goes first, so the template's own texts are in place before the ones below
    // replace them.
    CDialog::OnInitDialog();
    if (!m_title.IsEmpty())
        SetWindowText(m_title);
    if (!m_okText.IsEmpty())
        SetDlgItemText(IDOK, m_okText);
    if (!m_cancelText.IsEmpty())
        SetDlgItemText(IDCANCEL, m_cancelText);
    if (!m_message.IsEmpty())
        SetDlgItemText(IDC_MESSAGE, m_message);
    return TRUE;
}
