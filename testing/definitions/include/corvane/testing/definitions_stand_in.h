// A definitions sheet that holds values only, run through the modal runner under its caption's string id
// (the engine's ids::kDefinitionsCaption) like the real sheet. The engine sets it up and reads it back
// through IDefinitions; a script takes the place of the user: it reads what the engine set, fills what would
// be typed, logs in, and ends with Save (OK in the other modes), "Send by E-Mail" or Cancel, with the real
// sheet's Save rules.
#pragma once

#include "corvane/engine/caption_settings.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/kept_key.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/token_list.h"
#include "corvane/ui/dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

struct UserPageValues : IUserPage {
    void SetModeAndTime(int mode, CTime now) override;
    void SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                     const CString& description, const CString& notes) override;
    void SetVerificationText(const char* text) override { verificationText = text ? text : ""; }

    int mode = -1;
    CTime now, created, modified;
    CString signerName, description, notes, verificationText;
};

struct CertPageValues : ICertPage {
    void SetCertificateContext(IEnumCertificate* chain, IEnumCertificate** slot, int pageMode,
                               CTime day) override;
    void SetCertificateTexts(const CCertInfo& given) override { texts = given; }

    IEnumCertificate* list = nullptr;
    IEnumCertificate** signerX509Slot = nullptr;
    int mode = -1;
    CTime today;
    // The new certificate's values, with the id and dates a new signer certificate gets.
    CCertInfo texts;
    CString certificateId;
};

struct SignerPageValues : IDefSignerPage {
    void SetMode(int pageMode) override;
    void SetModeWithDocument(int pageMode, const CString& fileLocation, std::u16string_view text) override;
    void SetStationId(const CString& id) override { stationId = id; }
    void SetTokensEditable(BOOL editable) override { tokensEditable = editable; }
    void SetTokenList(const CCardNumberList& given) override { tokens.Copy(given); }
    const CCardNumberList& GetTokenList() const override { return tokens; }
    void SetPassword(const CString& given) override { password = given; }
    void SetCryptData(IEnumCertificate* chain) override { certificates = chain; }
    BOOL GetSignPolicy(void** bytes, DWORD* length) override;
    BOOL IsDefaultPolicy() const override { return defaultPolicy; }

    int mode = -1;
    CString location;
    std::u16string signedText;
    CString stationId;
    BOOL tokensEditable = FALSE;
    CCardNumberList tokens;
    CString password;
    IEnumCertificate* certificates = nullptr;
    std::string signPolicy =
        "Doc:0,Norm:1,Foot:0,Header:0,Footer:0,LetSigner:0,~Doc:0,Norm:1,Foot:0,Header:0,"
        "Footer:0,#";
    BOOL defaultPolicy = TRUE;
    // Set to make GetSignPolicy fail as it does without memory.
    bool policyFails = false;
};

struct WaterPageValues : IWaterPage {
    void SetMode(int pageMode) override { mode = pageMode; }
    int mode = -1;
};

class DefinitionsStandIn : public CDialog, public IDefinitions {
public:
    DefinitionsStandIn(UINT captionId, CWnd* parent, UINT firstPage);

    // ---- what the engine calls
    IUserPage& UserPage() override { return user; }
    ICertPage& CertPage() override { return certificate; }
    IDefSignerPage& SignerPage() override { return signer; }
    IWaterPage& WaterPage() override { return water; }

    void SetMode(int sheetMode, CCryptData* inkmark) override;
    void UnlockPages() override { unlocked = TRUE; }
    void SetFontFile(const CString& face, const CString& file) override;
    void SetFontData(const CFontInfo& font) override;
    void SetWatermark(const CWatermark* given) override;
    void SetObjectState(const CObjectState* given) override;
    void SetIssuerPrivateKey(const BYTE* key, UINT length) override;
    void SetIssuerCertificateId(const CString& id) override { issuerCertificateId = id; }
    INT_PTR DoModal() override { return CDialog::DoModal(); }

    BOOL IsSaved() const override { return saved; }
    BOOL IsUnlocked() const override { return unlocked; }
    CString GetInkmarkPath() const override { return signer.location; }
    void GetSignerTexts(CString* signerName, CString* description, CString* password) const override;
    void GetUserTimes(CTime* created, CTime* modified) const override;
    CString GetSignerNotes() const override { return user.notes; }
    void GetCertificateInfo(CCertInfo* info, CString* certificateId) const override;
    BOOL HasSignerX509() const override { return signerX509; }
    const CWatermark* GetWatermark() const override { return &watermark; }
    const CObjectState* GetObjectState() const override { return &objectStates; }
    BOOL GetSignerPrivateKey(BYTE** out, int* length) const override;
    BOOL GetIssuerPrivateKey(BYTE** out, int* length) const override;
    CString GetIssuerCertificateId() const override { return issuerCertificateId; }
    CString GetLoginTokenText() const override { return loginTokenText; }
    void SetApplied(BOOL done) override { applied = done; }

    // ---- what a script does in the user's place
    // A new inkmark's signer: name, e-mail and password, the certificate's texts as the pages fill them.
    void FillSigner(const CString& name, const CString& eMail, const CString& password);
    // The owner's log-in (mode 1): good when `password` deciphers the owner's private key, which the sheet
    // then keeps; the bindings are deciphered for the Options page. Mode 2 is good at once.
    BOOL LogIn(const CString& password);
    // A new password from the Change password dialog.
    void ChangePassword(const CString& password);
    // Links the last certificate of the owner's X509 slot as the signer's certificate.
    void LinkSignerX509() { signerX509 = TRUE; }
    // Save (the OK button outside mode 0): 0 keeps the sheet open, as a refused page or a cancelled chooser
    // do.
    BOOL Save();
    BOOL SendByMail();
    void Cancel() { EndDialog(IDCANCEL); }
    // The pages marked changed, as an edit of an unlocked page does.
    void MarkModified();

    int mode = 0;
    CCryptData* owner = nullptr;
    UINT firstPage = 0;
    BOOL unlocked = FALSE;
    BOOL saved = FALSE;
    BOOL applied = FALSE;
    BOOL signerX509 = FALSE;
    CString faceName, fontFile;
    const BYTE* fontBytes = nullptr; // the caller's, while the sheet lives
    DWORD fontLength = 0;
    CWatermark watermark;
    CObjectState objectStates;
    CKeptKey issuerKey;
    CKeptKey signerKey;
    CString issuerCertificateId;
    CString loginTokenText;
    // Runs when the engine reads the signer's key back, so a test can change what the engine meets next.
    std::function<void()> whenSignerKeyIsRead;

    UserPageValues user;
    CertPageValues certificate;
    SignerPageValues signer;
    WaterPageValues water;

private:
    BOOL Validate();
};

// A new certificate's dates as the certificate page makes them: a year, from the start of `today` to the
// end of the same day a year on.
void NewCertificateDates(CTime today, CCertInfo& info);

// A new stand-in sheet, as CEngineDialogs::NewDefinitions makes one.
std::unique_ptr<IDefinitions> NewDefinitionsStandIn(UINT captionId, CWnd* parent, UINT firstPage);

} // namespace corvane::testing
