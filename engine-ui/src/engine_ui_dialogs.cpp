/*
 * Runs the engine's dialogs on behalf of code that knows them only through an interface. The Run
 * methods build a dialog on the stack, hand it its inputs, show it modally and pass back the
 * outcome. NewDefinitions instead returns its sheet unshown, and InstallEngineUiDialogs must run
 * before the engine can reach this implementation.
 */
#include "corvane/engine_ui/engine_ui_dialogs.h"

#include "cannot_save_dlg.h"
#include "cert_sheet.h"
#include "cert_state_dlg.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "import_system_cert_dlg.h"

int CEngineUiDialogs::RunCertificateState(CWnd* parent, int state, ICertificate* certificate) {
    CCertStateDlg dialog(parent);
    dialog.SetState(state);
    dialog.SetCertificate(certificate);
    return int(dialog.DoModal());
}

INT_PTR CEngineUiDialogs::RunCannotSave(CWnd* parent, CSecurityContext* context) {
    CCannotSaveDlg dialog(parent);
    dialog.SetSecuritySession(context);
    return dialog.DoModal();
}

CertSheetResult CEngineUiDialogs::RunCertSheet(const CertSheetSetup& setup) {
    CCertSheet sheet(setup.captionId, setup.parent, setup.firstPage);
    if (setup.editing)
        sheet.EnableEditing();
    sheet.SetSignMode(setup.signMode);
    // The page is set up before DoModal, because that call returns only once the sheet is closed.
    sheet.page.SetCertificateContext(setup.list, setup.signerX509Slot, setup.pageMode, setup.today);
    sheet.page.SetInCertSheet(setup.inCertSheet);
    sheet.SetCertificateName(setup.certificateName);
    sheet.DoModal();
    // The outcome is read from the sheet while it still exists; IsAccepted decides, and the value
    // returned by DoModal is not used.
    CertSheetResult result;
    result.accepted = sheet.IsAccepted();
    sheet.GetCertificateInfo(&result.info, &result.certificateId);
    result.crfPath = sheet.GetCrfPath();
    result.mailRequested = sheet.IsMailRequested();
    return result;
}

INT_PTR CEngineUiDialogs::RunImportSystemCertificate(CWnd* parent, IEnumCertificate** targetSlot) {
    CImportSystemCertDlg dialog(parent);
    dialog.SetTargetList(targetSlot);
    return dialog.DoModal();
}

INT_PTR CEngineUiDialogs::RunVerifyPassword(const LogInSetup& setup) {
    CVerifyPasswordDlg dialog(setup.parent);
    dialog.SetCryptData(setup.inkmark);
    dialog.SetPathName(setup.path);
    dialog.SetSignText(setup.signText);
    dialog.SetMode(setup.mode);
    dialog.SetSkipTokenCheck(setup.skipTokenCheck);
    const INT_PTR result = dialog.DoModal();
    // The password is handed out only after IDOK, and only if the caller gave a place for it;
    // otherwise that place stays untouched.
    if (result == IDOK && setup.acceptedPassword)
        dialog.GetPassword(setup.acceptedPassword);
    return result;
}

std::unique_ptr<IDefinitions> CEngineUiDialogs::NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) {
    return std::make_unique<CDefinitions>(captionId, parent, firstPage);
}

void InstallEngineUiDialogs() {
    // Static because the engine is given its address, which must stay valid after this function
    // returns.
    static CEngineUiDialogs dialogs;
    SetEngineDialogs(&dialogs);
}
