// CDefinitions: the property sheet in which an inkmark's definitions are made (mode 0) or shown (1: its
// owner, 2: a signer of a document; 3 and above: shown only). Its pages in tab order: Primary, Certificate,
// Options, Caption, Preview. The engine sets it up through IDefinitions, runs it and reads it back; Save
// validates the pages and chooses the inkmark file.
#pragma once

#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/kept_key.h"
#include "corvane/engine_ui/cert_page.h"
#include "corvane/engine_ui/definitions_pages.h"
#include "corvane/ui/keyboard_layout_guard.h"

class CDefinitions : public corvane::engine_ui::EngineHelp<CPropertySheet>,
                     public IDefinitions,
                     public CCertPageOwner {
public:
    CDefinitions(UINT captionId, CWnd* parent, UINT selectPage);

    IUserPage& UserPage() override { return userPage; }
    ICertPage& CertPage() override { return certDoor_; }
    IDefSignerPage& SignerPage() override { return signerPage; }
    IWaterPage& WaterPage() override { return waterPage; }

    void SetMode(int mode, CCryptData* owner) override;
    void UnlockPages() override;
    void SetFontFile(const CString& faceName, const CString& fontFile) override;
    void SetFontData(const CFontInfo& font) override;
    void SetWatermark(const CWatermark* watermark) override { waterPage.SetWatermark(watermark); }
    void SetObjectState(const CObjectState* states) override { signerPage.SetObjectState(states); }
    void SetIssuerPrivateKey(const BYTE* key, UINT length) override;
    void SetIssuerCertificateId(const CString& id) override { issuerCertificateId_ = id; }
    INT_PTR DoModal() override { return CPropertySheet::DoModal(); }

    BOOL IsSaved() const override { return saved_; }
    BOOL IsUnlocked() const override { return unlocked_; }
    CString GetInkmarkPath() const override { return signerPage.GetLocation(); }
    void GetSignerTexts(CString* signerName, CString* description, CString* password) const override;
    void GetUserTimes(CTime* created, CTime* modified) const override;
    CString GetSignerNotes() const override { return userPage.GetNotes(); }
    void GetCertificateInfo(CCertInfo* info, CString* certificateId) const override;
    BOOL HasSignerX509() const override { return certPage.HasSignerX509(); }
    const CWatermark* GetWatermark() const override { return waterPage.GetWatermark(); }
    const CObjectState* GetObjectState() const override { return signerPage.GetObjectState(); }
    BOOL GetSignerPrivateKey(BYTE** out, int* length) const override;
    BOOL GetIssuerPrivateKey(BYTE** out, int* length) const override;
    CString GetIssuerCertificateId() const override { return issuerCertificateId_; }
    CString GetLoginTokenText() const override { return loginTokenText_; }
    void SetApplied(BOOL applied) override { applied_ = applied; }

    CCryptData* GetOwner() const { return owner_; }
    int GetMode() const { return mode_; }
    BOOL IsApplied() const { return applied_; }
    // The signer's private key that a log-in deciphered (a copy, wiped when the sheet goes), and the tokens
    // it found, for the "Updated" event.
    void SetSignerPrivateKey(const BYTE* key, UINT length);
    void SetLoginTokenText(const CString& text) { loginTokenText_ = text; }

    // Save: every page validated, the file location chosen; 0 keeps the sheet open on the failing page and
    // control.
    BOOL Save();
    // "Send by E-Mail" (mode 0): the owner's mail request set, then Save; the request is cleared again when
    // Save refuses.
    BOOL SendByMail();
    // "Log-in" (modes 1 and 2): the signer's log-in dialog; a good one unlocks the pages.
    void LogIn();
    // Signs `text` again with the owner inkmark, the sheet as parent.
    BOOL ResignDocument(std::u16string_view text, const CString& inkmarkPath, const CString& password);
    // The last pointer position over the sheet, in its client coordinates.
    CPoint GetMousePosition() const { return mousePosition_; }

    BOOL OnInitDialog() override;
    // Save first, so that a refusal leaves the failing page and control in front; then every page applies.
    void OnOK() override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    BOOL OnToolTipText(UINT id, std::string& text) override;
    void OnMouseMove(UINT flags, CPoint point) override { mousePosition_ = point; }
    // The popup of tab `index` at the tab row, when hints are on; `firstControl` then counts as hinted.
    void HintTab(int index, int firstControl);

    // CCertPageOwner.
    corvane::engine_ui::HintState& Hints() override { return hints_; }
    corvane::engine_ui::HelpKeys& SheetKeys() override { return m_keys; }
    BOOL SaveFromPage() override { return Save(); }

    CUserPage userPage;
    CCertPage certPage;
    CDefSignerPage signerPage;
    CWaterPage waterPage;
    CSignPreview previewPage;

private:
    // The engine's door to the certificate page.
    struct CertDoor : ICertPage {
        explicit CertDoor(CCertPage& page) : page(page) {}
        void SetCertificateContext(IEnumCertificate* list, IEnumCertificate** slot, int mode,
                                   CTime today) override {
            page.SetCertificateContext(list, slot, mode, today);
        }
        void SetCertificateTexts(const CCertInfo& texts) override { page.SetCertificateTexts(texts); }
        CCertPage& page;
    };

    static constexpr int kMailButton = 10510;
    static constexpr int kLogInButton = 10520;
    static constexpr int kHintBox = 10513;

    void OnHintBox();
    void OnHelpButton();
    void OnExtraButton();
    // The tab under the last pointer position, or -1.
    int TabUnderPointer();
    // Activates `page` and gives its control `control` the focus.
    void FocusFailing(CPropertyPage* page, int control);
    void OnControlFocus(int id) override;

    CertDoor certDoor_{certPage};
    CCryptData* owner_ = nullptr;
    int mode_ = 0;
    BOOL unlocked_ = FALSE;
    BOOL saved_ = FALSE;
    BOOL applied_ = FALSE;
    CKeptKey issuerKey_;
    CKeptKey signerKey_;
    CString issuerCertificateId_;
    CString loginTokenText_;
    corvane::engine_ui::HintState hints_;
    CButton extraButton_;
    CButton hintBox_;
    CPoint mousePosition_;
    bool initialised_ = false;
    // The user's preloaded keyboard layout while the sheet lives.
    CKeyboardLayoutGuard layoutGuard_;
};
