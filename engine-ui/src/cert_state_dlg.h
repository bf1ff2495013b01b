// "Certificate state message" (dialog 13700): a certificate of an inkmark's chain failed its check; the
// dialog shows the certificate and, where its state allows, asks whether to trust it.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/services/certificates.h"

class CCertStateDlg : public corvane::engine_ui::CEngineDialog {
public:
    // The trust choices DoModal gives.
    enum : int { kNoTrust = 0, kTrustAlways = 1, kTrustThisTime = 2 };

    explicit CCertStateDlg(CWnd* parent = nullptr);
    // 0 invalid, 1 expired, 2 issuer not found, 3 unknown, 4 registry damaged, 5 a lookalike of a
    // registered issuer (its id or name registered for another certificate).
    void SetState(int state) { m_state = state; }
    // The dialog only reads the certificate; it stays the caller's.
    void SetCertificate(ICertificate* certificate) { m_certificate = certificate; }

    BOOL OnInitDialog() override;
    // Enter presses only a focused push button: no choice is made without its button.
    void OnOK() override {}
    void OnCancel() override { EndDialog(kNoTrust); }

protected:
    bool IsSilent(int id) const override;
    UINT PopupContext(int id) override;
    void OnControlFocus(int id) override;

private:
    void ShowCertificate();
    void OnTrustAlways() { EndDialog(kTrustAlways); }
    void OnTrustThisTime() { EndDialog(kTrustThisTime); }
    void OnHintBox();

    int m_state = 0;
    ICertificate* m_certificate = nullptr;
    int m_roleKind = 1; // 0 administration, 1 other, 2 signer
    corvane::engine_ui::HintState m_hints;
};
