/*
 * Lets the user choose where a signer's certificate comes from and puts it into the caller's slot.
 * The local and LDAP choices pass that same slot to a dialog of their own, while the file choice
 * imports here. Success closes this dialog with IDOK; a cancelled or failed attempt leaves it open
 * for another try.
 */
#include "get_signer_cert_dlg.h"

#include "corvane/base/text.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/ldap_query_dlg.h"
#include "corvane/services/results.h"
#include "import_system_cert_dlg.h"

namespace ids = corvane::engine::ids;
using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kTemplateId = 10280;
constexpr int kExplanation = 10260;
constexpr int kLocal = 10286;
constexpr int kLdap = 10287;
constexpr int kFromFile = 10288;

DialogTemplate signerTemplate() {
    return DialogTemplate{
        kTemplateId,
        "Get X509 Certificate for Signer",
        260,
        120,
        {
            {kExplanation, ControlKind::Static,
             " Click \"Local\" to link this inkmark to a certificate in local registry.\n\n Click \"LDAP\" "
             "to "
             "link this inkmark to a certificate obtained by an LDAP query.\n\n Click \"From file\" to link "
             "this inkmark to a certificate in a PKC-7 file on the network",
             7, 7, 190, 100},
            {kLocal, ControlKind::PushButton, "&Local", 203, 7, 50, 14, WS_TABSTOP},
            {kLdap, ControlKind::PushButton, "L&DAP", 203, 25, 50, 14, WS_TABSTOP},
            {kFromFile, ControlKind::PushButton, "&From file", 203, 43, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 203, 81, 50, 14, WS_TABSTOP},
            {IDHELP, ControlKind::PushButton, "&Help", 203, 99, 50, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

} // namespace

CGetSignerCertDlg::CGetSignerCertDlg(CWnd* parent) : CEngineDialog(signerTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP, kExplanation}, {}};
    MapControl(kLocal, BN_CLICKED, &CGetSignerCertDlg::OnLocal);
    MapControl(kLdap, BN_CLICKED, &CGetSignerCertDlg::OnLdap);
    MapControl(kFromFile, BN_CLICKED, &CGetSignerCertDlg::OnFromFile);
    MapControl(IDHELP, BN_CLICKED, &CGetSignerCertDlg::OnHelpButton);
}

BOOL CGetSignerCertDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    // Without a slot there is nowhere to put a certificate, so the three sources are disabled and
    // Cancel and Help remain.
    if (!m_signerSlot)
        for (int id : {kLocal, kFromFile, kLdap})
            GetDlgItem(id)->EnableWindow(FALSE);
    return TRUE;
}

void CGetSignerCertDlg::OnLocal() {
    CImportSystemCertDlg dialog(this);
    dialog.SetTargetList(m_signerSlot);
    // The inner dialog has already filled the slot when it returns IDOK, so nothing is left to
    // copy here.
    if (dialog.DoModal() == IDOK)
        EndDialog(IDOK);
}

void CGetSignerCertDlg::OnLdap() {
    CLDAPQueryDlg dialog(this);
    dialog.SetSignerSlot(m_signerSlot);
    if (dialog.DoModal() == IDOK)
        EndDialog(IDOK);
}

void CGetSignerCertDlg::OnFromFile() {
    CString path;
    // The slot is tested first, so no file chooser opens without one. Cancelling the chooser
    // leaves the slot as it was.
    if (!m_signerSlot || !ChooseX509File(&path))
        return;
    // The old list is released before the slot is overwritten, or its reference would be lost.
    ReleaseAndClear(m_signerSlot);
    if (FAILED(CreateCertificateList(m_signerSlot)))
        return;
    // Held in a local so that the characters outlive the import call that reads them.
    std::u16string wide = corvane::ansiToWide(path.str());
    const HRESULT imported = (*m_signerSlot)->ImportX509FromFile(wide.data(), FALSE);
    if (SUCCEEDED(imported)) {
        EngineMessageBox(ids::kCertificateSelected, this, MB_ICONINFORMATION);
        EndDialog(IDOK);
        return;
    }
    // A certificate outside its time gets its own message: AMBR_E_ISSUER_TIME shows the expired
    // text, while E_FAIL, for example, shows the invalid one.
    EngineMessageBox(imported == AMBR_E_ISSUER_TIME ? ids::kCertificateFileExpired
                                                    : ids::kCertificateFileInvalid,
                     this, MB_ICONSTOP);
    // A failed import must not leave a list without its certificate in the caller's slot.
    ReleaseAndClear(m_signerSlot);
}

void CGetSignerCertDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
