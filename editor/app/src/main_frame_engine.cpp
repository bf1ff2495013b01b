// The main frame's certificate and inkmark commands, each a call into the inkmark engine.
#include "corvane/editor/main_frame.h"
#include "corvane/editor/resource_ids.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"

void CMainFrame::RefocusActiveWindow() {
    // With no active window the focus stays where it is.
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
    // Only an imported system certificate brings up the message; otherwise the command just
    // returns the focus.
    if (IsSystemCertificateImported())
        MessageBoxById(IDS_X509_EDITOR_CERTIFICATE, 0, FALSE, 0);
    RefocusActiveWindow();
}

void CMainFrame::OnSelectPrivateKeyFile() {
    CString path;
    // The stored path goes in as the chooser's starting value. It is written back only when the
    // chooser succeeds, so a refused choice keeps the old setting.
    GetIssuerPrivateKeyPath(&path);
    if (ChoosePrivateKeyFile(&path, TRUE, TRUE, nullptr))
        SetIssuerPrivateKeyPath(path);
    RefocusActiveWindow();
}
