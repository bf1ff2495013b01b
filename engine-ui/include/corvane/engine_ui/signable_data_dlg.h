// "Signable Data" (dialog 10255): edits a sign policy. In default mode the policy comes from and goes to
// the user's default in the registry; in certificate mode the organisation's part comes from the signer's
// certificate, and the signer may set his own part only when the organisation lets him and he owns the
// inkmark.
#pragma once

#include "corvane/engine/sign_policy.h"
#include "corvane/engine_ui/engine_dialog.h"

class CSignableDataDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 10255;

    explicit CSignableDataDlg(CWnd* parent = nullptr);

    void SetDefaultMode(BOOL defaultMode) { m_defaultMode = defaultMode; }
    void SetOwner(BOOL owner) { m_isOwner = owner; }
    BOOL IsDefaultPolicy() const { return m_defaultMode; }
    // 1 until the dialog is left with OK.
    BOOL IsCancelled() const { return m_cancelled; }
    // Keeps `list` (not owned) and loads the policy: from the registry in default mode, else from the
    // list's signer certificate. Returns 0.
    int AttachCertificateList(IEnumCertificate* list);
    // The policy text (the certificate's organisation part, then the signer's part) as task memory without
    // a terminator, which the caller frees; 0 when there is no memory.
    BOOL GetPolicyBytes(void** bytes, DWORD* length);

    const CString& GetPolicyText() const { return m_policyText; }
    const SignPolicyValues& GetValues() const { return m_values; }

    void LoadFromRegistry(BOOL refresh);
    void LoadFromCertificate();
    void ParsePolicy();
    void BuildPolicy();
    void UpdateControls();
    void ShowOptionText(UINT stringId);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool MayEdit() const { return m_defaultMode || (m_isOwner && m_values.letSigner); }
    void OnRestore();

    CButton m_secondGroup;
    CString m_policyText;
    CString m_orgPart;
    IEnumCertificate* m_certList = nullptr;
    SignPolicyValues m_values;
    BOOL m_initialised = FALSE;
    BOOL m_setAsDefault = FALSE;
    BOOL m_isOwner = FALSE;
    BOOL m_defaultMode = TRUE;
    BOOL m_cancelled = TRUE;
};
