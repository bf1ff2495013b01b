// The certificate sheet: the one certificate page in which the user fills in an issuer's certificate
// request, a "Send by E-Mail" button and a "Show hint" box beside the standard buttons, and "Save" on OK.
// The caller reads back whether the user accepted, the new certificate's values, where its request file
// goes and whether it is to be mailed; the sheet writes no file.
#pragma once

#include "corvane/engine_ui/cert_page.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/keyboard_layout_guard.h"

class CCertSheet : public corvane::engine_ui::EngineHelp<CPropertySheet>, public CCertPageOwner {
public:
    CCertSheet(UINT captionId, CWnd* parent = nullptr, UINT firstPage = 0);

    void EnableEditing();
    BOOL IsAccepted() const { return m_accepted; }
    BOOL IsMailRequested() const { return m_mailRequested; }
    CString GetCrfPath() const { return m_crfPath; }
    void GetCertificateInfo(CCertInfo* info, CString* certificateId) const;
    void SetCertificateName(const CString& name) { m_certificateName = name; }
    void SetSignMode(BOOL signMode) { m_signMode = signMode; }

    BOOL OnInitDialog() override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    BOOL OnToolTipText(UINT id, std::string& text) override;

    // CCertPageOwner.
    corvane::engine_ui::HintState& Hints() override { return m_hints; }
    corvane::engine_ui::HelpKeys& SheetKeys() override { return m_keys; }
    BOOL SaveFromPage() override { return Save(); }

    CCertPage page;

protected:
    void OnControlFocus(int id) override;

private:
    BOOL Save();
    void OnSendByMail();
    void OnHintBox();
    void OnHelpButton();

    CButton m_mailButton;
    CButton m_hintCheck;
    CString m_crfPath;
    CString m_certificateName;
    BOOL m_signMode = FALSE;
    BOOL m_accepted = FALSE;
    BOOL m_mailRequested = FALSE;
    BOOL m_editing = FALSE;
    corvane::engine_ui::HintState m_hints;
    // The user's preloaded keyboard layout while the sheet lives.
    CKeyboardLayoutGuard m_layoutGuard;
};
