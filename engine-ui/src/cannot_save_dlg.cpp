/*
 * Explains why inkmarks cannot be saved and offers the ways out that the security context allows.
 * With a valid context, creating an issuer certificate, choosing a key file or importing a
 * certificate ends the dialog with IDOK once it succeeds; a cancelled or failed attempt leaves it
 * open for another choice. Without one, those three buttons are disabled.
 */
#include "cannot_save_dlg.h"

#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/system_certificate.h"
#include "engine_icons.h"
#include "import_system_cert_dlg.h"

namespace ids = corvane::engine::ids;
using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kIconId = 14700;
constexpr int kFirstMessage = 10179;
constexpr int kSecondMessage = 10178;
constexpr int kCreate = 10148;
constexpr int kPrivateKey = 10152;
constexpr int kImportCertificate = 3;
// The buttons disabled when security is not valid. IDOK and IDCANCEL are left out so that the
// dialog can still be left.
constexpr int kWaysOut[] = {kCreate, kPrivateKey, kImportCertificate};

DialogTemplate cannotSaveTemplate() {
    return DialogTemplate{
        0,
        "Cannot save Inkmark",
        330,
        150,
        {
            {IDC_STATIC, ControlKind::Icon, "", 7, 7, 20, 20},
            {kFirstMessage, ControlKind::Static, "", 35, 7, 288, 36},
            {kSecondMessage, ControlKind::Static, "", 35, 48, 288, 72},
            {kCreate, ControlKind::PushButton, "C&reate", 7, 129, 58, 14, WS_TABSTOP},
            {kPrivateKey, ControlKind::PushButton, "Private &Key", 70, 129, 58, 14, WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "&Continue", 133, 129, 58, 14, WS_TABSTOP},
            {kImportCertificate, ControlKind::PushButton, "&Import certificate", 196, 129, 70, 14,
             WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "&Exit", 271, 129, 52, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

} // namespace

CCannotSaveDlg::CCannotSaveDlg(CWnd* parent) : CEngineDialog(cannotSaveTemplate(), parent) {
    // Only the tooltip list is filled: OnHelpInfo below uses neither a topic nor a list of silent
    // controls.
    m_help.tipless = {IDOK, IDCANCEL};
    MapControl(kCreate, BN_CLICKED, &CCannotSaveDlg::OnCreateIssuer);
    MapControl(kPrivateKey, BN_CLICKED, &CCannotSaveDlg::OnPrivateKey);
    MapControl(kImportCertificate, BN_CLICKED, &CCannotSaveDlg::OnImportCertificate);
}

BOOL CCannotSaveDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    EnableToolTips(TRUE);
    corvane::engine_ui::ShowEngineIcon(GetDlgItem(IDC_STATIC), kIconId);
    // Security works here, so what is missing is an issuer, and every button stays enabled.
    if (m_securityContext && m_securityContext->IsSecurityValid()) {
        SetDlgItemText(kFirstMessage, LoadEngineString(ids::kCannotSaveNoIssuer));
        SetDlgItemText(kSecondMessage, LoadEngineString(ids::kCannotSaveChoices));
        return TRUE;
    }
    // A null context counts as false here and gets the same text as any error other than
    // kCantCreateSecurity.
    const bool noInstance =
        m_securityContext && m_securityContext->GetError() == int(ids::kCantCreateSecurity);
    SetDlgItemText(kFirstMessage,
                   LoadEngineString(noInstance ? ids::kCannotSaveNoSecurityInstance : ids::kCannotSaveNoCsp));
    SetDlgItemText(kSecondMessage, LoadEngineString(ids::kCannotSaveOnlyContinue));
    for (int id : kWaysOut)
        GetDlgItem(id)->EnableWindow(FALSE);
    return TRUE;
}

void CCannotSaveDlg::OnCreateIssuer() {
    if (CreateIssuerCertificate(TRUE, FALSE, nullptr))
        EndDialog(IDOK);
}

void CCannotSaveDlg::OnPrivateKey() {
    CString path;
    // The remembered path goes into the chooser, which gets the same variable to change; it is
    // stored again only after the user accepts.
    GetIssuerPrivateKeyPath(&path);
    if (!ChoosePrivateKeyFile(&path, TRUE, TRUE, m_securityContext))
        return;
    SetIssuerPrivateKeyPath(path);
    EndDialog(IDOK);
}

void CCannotSaveDlg::OnImportCertificate() {
    CImportSystemCertDlg dialog;
    if (dialog.DoModal() == IDOK)
        EndDialog(IDOK);
}

// Replaces the base's answer, so IsSilent, PopupContext and HelpAnswered play no part here. A
// request that names no control opens nothing but still counts as handled.
BOOL CCannotSaveDlg::OnHelpInfo(HELPINFO* info) {
    if (const int id = corvane::engine_ui::HelpControlId(info))
        EngineWinHelp(this, HELP_CONTEXT, DWORD(id));
    // Cleared even when no topic was opened, so that a noted F1 or Shift does not carry over to
    // the next request.
    m_keys.Clear();
    return TRUE;
}
