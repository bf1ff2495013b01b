// The main frame's certificate and inkmark commands, each a call into the inkmark engine.
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/engine_ui/signable_data_dlg.h"
#include "frame/main_frame.h"
#include "frame/resource_ids.h"

// Commands that may have put up dialogs end with this call, so that the keyboard focus returns to
// the active window. With no active window the focus is left as it is.
void CMainFrame::RefocusActiveWindow() {
    if (CWnd* active = GetActiveWindow())
        active->SetFocus();
}

void CMainFrame::OnCreateIssuerCertificate() {
    CreateIssuerCertificate(TRUE, FALSE, nullptr);
    RefocusActiveWindow();
}

void CMainFrame::OnUseIssuerCertificate() {
    UseIssuerCertificate();
    RefocusActiveWindow();
}

void CMainFrame::OnUpdateCertificateInFiles() {
    // An imported system certificate rules out the update: the user gets a message and no inkmark
    // file is touched.
    if (IsSystemCertificateImported()) {
        MessageBoxById(IDS_X509_EDITOR_CERTIFICATE, 0, FALSE, 0);
    } else {
        CCryptData inkmark;
        inkmark.UpdateCertificatesInFiles();
    }
    RefocusActiveWindow();
}

void CMainFrame::OnSelectPrivateKeyFile() {
    CString path;
    GetIssuerPrivateKeyPath(&path);
    // The stored path goes in as the starting value and the same variable carries the choice back.
    // It is saved only when the chooser returns true, so a cancelled choice leaves the setting as
    // it was.
    if (ChoosePrivateKeyFile(&path, TRUE, TRUE, nullptr))
        SetIssuerPrivateKeyPath(path);
    RefocusActiveWindow();
}

void CMainFrame::OnSelectX509Certificate() {
    ShowImportSystemCertificateDialog();
}

void CMainFrame::OnSetSignableData() {
    CSignableDataDlg dialog(nullptr);
    dialog.DoModal();
}

void CMainFrame::OnUpdateInkmarkProperties() {
    CString path;
    if (!ChooseInkmarkFile(&path, TRUE))
        return;
    CCryptData inkmark;
    // Properties are edited only after a successful open. The failure call below is reached either
    // way and gets the same object, so one call serves a failed open and a failed edit.
    if (inkmark.Open(path, TRUE, nullptr)) {
        inkmark.SetEditorMode(TRUE);
        inkmark.EditProperties(kDefinitionsOwner, {}, nullptr, nullptr);
    }
    ShowInkmarkFailure(inkmark, nullptr);
}

void CMainFrame::OnDuplicateInkmark() {
    CString sourcePath;
    if (!ChooseInkmarkFile(&sourcePath, TRUE))
        return;
    CCryptData source;
    CString password;
    if (!source.Open(sourcePath, TRUE, nullptr)) {
        ShowInkmarkFailure(source, this);
        return;
    }
    // The duplicate needs the owner's password: without a good log-in nothing is made.
    if (!source.AskForInkmark(&sourcePath, &password, this))
        return;
    // Duplicate works from the open source object and the password the log-in filled in, so both
    // must stay alive until it returns.
    CCryptData copy;
    if (!copy.Duplicate(&source, password, this))
        ShowInkmarkFailure(copy, this);
}
