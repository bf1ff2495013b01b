// The engine's dialogs as a program shows them. Installing them fills the engine's dialog interface for
// the rest of the process; until then the engine answers every dialog as cancelled.
#pragma once

#include "corvane/engine/engine_dialogs.h"

class CEngineUiDialogs : public CEngineDialogs {
public:
    int RunCertificateState(CWnd* parent, int state, ICertificate* certificate) override;
    INT_PTR RunCannotSave(CWnd* parent, CSecurityContext* context) override;
    CertSheetResult RunCertSheet(const CertSheetSetup& setup) override;
    INT_PTR RunImportSystemCertificate(CWnd* parent, IEnumCertificate** targetSlot) override;
    INT_PTR RunVerifyPassword(const LogInSetup& setup) override;
    std::unique_ptr<IDefinitions> NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) override;
};

// Installs the dialogs (once; later calls change nothing).
void InstallEngineUiDialogs();
