// The "Certificate" page (dialog 10200): a certificate chain, one role entry per certificate, and the fields
// of the one new certificate that will end the chain. It serves the certificate sheet (an issuer's request)
// and the definitions sheet (a signer's certificate, made, edited or viewed); the owner configures it before
// the sheet runs and reads its values back afterwards.
#pragma once

#include "corvane/engine/cert_info.h"
#include "corvane/engine_ui/cert_dates.h"
#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/mfc/ctime.h"
#include "corvane/services/certificates.h"
#include "corvane/ui/property_sheet.h"

#include <vector>

// The sheet a certificate page lies in: it keeps the hint state and the help keys of its pages, and saves
// when the page applies.
class CCertPageOwner {
public:
    virtual ~CCertPageOwner() = default;
    virtual corvane::engine_ui::HintState& Hints() = 0;
    virtual corvane::engine_ui::HelpKeys& SheetKeys() = 0;
    // The owner's save; FALSE keeps the sheet open.
    virtual BOOL SaveFromPage() = 0;
};

class CCertPage : public corvane::engine_ui::EngineHelp<CPropertyPage> {
public:
    // What the page shows: 0 a new certificate ends the chain; 1 the last certificate is the page's own,
    // shown read-only; 2 or more every entry is only viewed.
    enum Mode : int { kNewCertificate = 0, kOwnCertificate = 1, kViewOnly = 2 };

    CCertPage();
    ~CCertPage() override;

    // The chain (index 0 the root), the owner's slot of the signer's X509 list (null: no link offered),
    // the mode and the caller's date. The page keeps the pointers and never outlives them.
    void SetCertificateContext(IEnumCertificate* list, IEnumCertificate** signerX509Slot, int mode,
                               CTime today);
    void SetInCertSheet(BOOL inCertSheet) { m_inCertSheet = inCertSheet != FALSE; }
    void EnableEditing();
    // The ten texts a new certificate starts from (a duplicated inkmark's); role, id and dates stay.
    void SetCertificateTexts(const CCertInfo& texts);
    // An empty display name and an empty owner name take `name`.
    void SetDefaultNames(const CString& name);

    // The checks of a new certificate; on failure its message was shown and *failingControl names the edit.
    BOOL Validate(int* failingControl);
    BOOL HasSignerX509() const { return m_signerLinked; }
    BOOL IsEditing() const { return m_editing; }
    // The new certificate's values, with its times made from the date parts in local time.
    void GetCertificateInfo(CCertInfo* info, CString* certificateId) const;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;

protected:
    UINT PopupContext(int id) override;
    void HelpAnswered() override;
    void OnControlFocus(int id) override;

private:
    struct TimeParts {
        int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
        int64_t Time() const;
    };

    CCertPageOwner* Owner() const;
    // The page's own value that edit `id` shows.
    CString* ValueOf(int id);
    ULONG ShownCount() const;
    ICertificate* Shown(ULONG index) const;
    ICertificate* LastOfChain() const;
    bool OwnSelected() const;
    int Selection() const;
    int LastEntry() const;

    void FillRoleList();
    void MakeDefaults();
    void Refresh();
    void ShowOwnValues();
    void ShowListed(ICertificate* certificate);
    void LoadPublicKey(ICertificate* certificate);
    void SetEditsReadOnly(bool texts, bool dates);
    void UpdateNavigation();
    void StoreEdits();
    void SetDateFromTime(int64_t time, CString* text, TimeParts* parts) const;
    bool CheckDate(const CString& text, TimeParts* parts) const;

    void OnCertifies();
    void OnCertifiedBy();
    void OnPublicKey();
    void OnX509();
    void OnIssuerChain();
    void OnSignerChain();
    void OnRoleChange();
    void OnEditLeft();
    void ShowChain(bool signerChain);
    void ImportSignerFields();

    // The page's own values, exchanged with the twelve edits.
    CString m_displayName, m_eMail, m_fax, m_address, m_organization, m_ownerName, m_title, m_phone,
        m_wwwHomePage, m_x500, m_validToText, m_validFromText;

    IEnumCertificate* m_chainList = nullptr;
    IEnumCertificate* m_shownList = nullptr;
    IEnumCertificate** m_signerX509Slot = nullptr;
    int m_mode = kNewCertificate;
    CTime m_today;
    bool m_inCertSheet = false;
    bool m_editing = false;
    bool m_x509List = false;
    bool m_signerLinked = false;
    bool m_showingSignerChain = false;
    bool m_pageActive = false;
    // The list entry of each listed certificate; entries after the last of them are the page's own.
    std::vector<ULONG> m_entryCertificate;
    int m_lastListedIndex = -1;
    int m_dateOrder = corvane::engine_ui::kDayMonthYear;
    CString m_roleText;
    CString m_certificateId;
    TimeParts m_validFrom, m_validTo;
    CTime m_creationTime;
    BYTE* m_publicKey = nullptr;
    DWORD m_publicKeyLength = 0;
};
