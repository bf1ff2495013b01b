// "Cannot save Inkmark": why inkmarks cannot be saved, and the ways out: create an issuer certificate,
// point to the private-key file, import a system certificate, continue without saving, or end the program.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"

class CSecurityContext;

class CCannotSaveDlg : public corvane::engine_ui::CEngineDialog {
public:
    explicit CCannotSaveDlg(CWnd* parent = nullptr);
    // The start-up check's context; the dialog neither creates nor releases it.
    void SetSecuritySession(CSecurityContext* context) { m_securityContext = context; }

    BOOL OnInitDialog() override;
    // Help opens the topic of the control's id, whatever the keys.
    BOOL OnHelpInfo(HELPINFO* info) override;

private:
    void OnCreateIssuer();
    void OnPrivateKey();
    void OnImportCertificate();

    CSecurityContext* m_securityContext = nullptr;
};
