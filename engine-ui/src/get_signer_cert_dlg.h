// "Get X509 Certificate for Signer" (dialog 10280): fills the caller's slot with a new certificate list that
// holds the signer's X509 certificate, taken from the user's store ("Local"), a directory server ("LDAP") or
// a PKCS#7 file ("From file").
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/services/certificates.h"

class CGetSignerCertDlg : public corvane::engine_ui::CEngineDialog {
public:
    explicit CGetSignerCertDlg(CWnd* parent = nullptr);
    // The caller's slot, empty when the dialog starts; the list put there is the caller's.
    void SetSignerSlot(IEnumCertificate** slot) { m_signerSlot = slot; }

    BOOL OnInitDialog() override;

private:
    void OnLocal();
    void OnLdap();
    void OnFromFile();
    void OnHelpButton();

    IEnumCertificate** m_signerSlot = nullptr;
};
