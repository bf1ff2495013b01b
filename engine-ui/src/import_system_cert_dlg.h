// "Import System Certificate" (dialog 281): lists the user's own certificates ("MY"), shows the selected
// one's issuer and whether it passes the issuer check and the sign-then-verify self-test, and takes it into
// use: as the issuer's system certificate (stored in the registry), or, with a target slot, as a new
// certificate list put into that slot.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/services/certificates.h"

class CImportSystemCertDlg : public corvane::engine_ui::CEngineDialog {
public:
    explicit CImportSystemCertDlg(CWnd* parent = nullptr);
    ~CImportSystemCertDlg() override;
    // The caller's list slot; the chosen certificate goes there instead of into the registry.
    void SetTargetList(IEnumCertificate** slot) { m_targetSlot = slot; }

    BOOL OnInitDialog() override;
    // "Use".
    void OnOK() override;
    void OnDestroy() override;

private:
    void FillList();
    void OnSelectionChange();
    void OnDoubleClick();
    void OnHelpButton();
    // The simple X.500 form of the context's subject; empty when it cannot be made.
    static std::string SubjectName(BYTE* context);
    void ReleaseHeld();
    void Unexpected();

    IEnumCertificate* m_certList = nullptr;
    int m_selectedIndex = -1;
    BYTE* m_selectedCert = nullptr;
    IEnumCertificate** m_targetSlot = nullptr;
};
