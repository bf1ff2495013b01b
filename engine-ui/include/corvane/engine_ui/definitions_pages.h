// The definitions sheet's own pages: Primary (signer, description, notes, history, last verification),
// Options (file location, password, token bindings, sign policy, object states, a signed document's text
// and station id), Caption (the two caption lines with their preview) and Preview (the inkmark in its font).
// Each holds the values the engine hands in and reads back, and shows them in its window; what may be
// changed follows the sheet's mode and whether the pages were unlocked.
#pragma once

#include "corvane/engine/caption_settings.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/embedded_font.h"
#include "corvane/engine/font_data.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/token_list.h"
#include "corvane/engine_ui/caption_preview_wnd.h"
#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/engine_ui/signable_data_dlg.h"
#include "corvane/ui/property_sheet.h"

#include <string>
#include <vector>

class CDefinitions;

// The full LOGFONT of Arial at `height` and `weight`, made once to have it described; the system font's
// when it cannot be made.
LOGFONT ArialLogFont(int height, int weight);

// What the sheet's own pages share: the sheet they sit in, their mode and lock, an apply step that is the
// sheet's Save, the popup of their tab on activation, and hints and grey read-only edits on focus.
class CDefinitionsPage : public corvane::engine_ui::EngineHelp<CPropertyPage> {
public:
    // `tabIcon` is drawn in the page's tab; `tabContext` is the popup of the tab; `firstHinted` the control
    // that counts as hinted once that popup was shown; `hinted` the controls that show their popup once
    // when they get the focus.
    CDefinitionsPage(DialogTemplate dialogTemplate, UINT tabIcon, UINT tabContext, int firstHinted,
                     std::vector<int> hinted);
    CDefinitions* GetDefinitions() const;
    int GetMode() const { return mode_; }
    BOOL IsUnlocked() const { return unlocked_; }
    // Unlocked from now on; the controls follow when the window exists.
    virtual void Unlock();
    BOOL OnApply() override;
    BOOL OnSetActive() override;
    // A change of the user's, counted only once unlocked: the page is modified, a new inkmark's or an
    // owner's change also counts on the Primary page, and the inkmark is marked modified.
    void OnModified();
    BOOL IsPageModified() const { return pageModified_; }

protected:
    virtual void EnableControls() {}
    void HelpAnswered() override;
    void OnControlFocus(int id) override;
    void SetReadOnly(int id, BOOL readOnly);
    void Enable(int id, BOOL enable);

    int mode_ = 0;
    BOOL unlocked_ = FALSE;
    BOOL pageModified_ = FALSE;

private:
    UINT tabContext_;
    int firstHinted_;
    std::vector<int> hinted_;
};

class CUserPage : public CDefinitionsPage, public IUserPage {
public:
    static constexpr UINT kTemplateId = 10100;
    static constexpr int kSignerNameEdit = 10003;
    static constexpr int kDescriptionEdit = 10011;
    static constexpr int kNotesEdit = 10067;
    static constexpr int kEventsList = 10142;
    static constexpr int kResultsGroup = 10313;
    static constexpr int kAlteredAnswer = 10068;
    static constexpr int kExpiredAnswer = 10069;
    static constexpr int kDocumentName = 10070;
    static constexpr int kIssuerWarning = 10186;
    CUserPage();

    void SetModeAndTime(int mode, CTime now) override;
    void SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                     const CString& description, const CString& notes) override;
    void SetVerificationText(const char* text) override { verificationText_ = text ? text : ""; }

    // Save's check: an empty signer name is refused with its message; *control names the edit.
    BOOL Validate(int* control);
    // The first change after unlocking: the modification time becomes the sheet's current time and the
    // inkmark is marked modified. Later changes leave both.
    void OnModified();
    // The answers of the last verification and the issuer warning, shown again.
    void RefreshVerification();
    // The texts as if typed: held and shown.
    void SetSignerName(const CString& name) { SetText(kSignerNameEdit, &signerName_, name); }
    void SetDescription(const CString& description) { SetText(kDescriptionEdit, &description_, description); }
    void SetNotes(const CString& notes) { SetText(kNotesEdit, &notes_, notes); }

    const CString& GetSignerName() const { return signerName_; }
    const CString& GetDescription() const { return description_; }
    const CString& GetNotes() const { return notes_; }
    CTime GetNow() const { return now_; }
    CTime GetCreated() const { return created_; }
    CTime GetModified() const { return modified_; }
    const CString& GetVerificationText() const { return verificationText_; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

protected:
    void EnableControls() override;
    void OnControlFocus(int id) override;

private:
    void FillEvents();
    void SetText(int id, CString* value, const CString& text);
    void OnLeaveEdit(int id);
    void OnLeaveSignerName() { OnLeaveEdit(kSignerNameEdit); }
    void OnLeaveDescription() { OnLeaveEdit(kDescriptionEdit); }
    void OnLeaveNotes() { OnLeaveEdit(kNotesEdit); }
    void OnListFocus(NMHDR* header, LRESULT* result);
    void ShowIssuerWarning();

    CTime now_, created_, modified_;
    CString signerName_, description_, notes_, verificationText_;
    BOOL nameToCertificate_ = FALSE;
};

class CDefSignerPage : public CDefinitionsPage, public IDefSignerPage {
public:
    static constexpr UINT kTemplateId = 13900;
    static constexpr int kLocationEdit = 10081;
    static constexpr int kChangePasswordButton = 10071;
    static constexpr int kTokensButton = 10230;
    static constexpr int kSignableDataButton = 10212;
    static constexpr int kViewSignedDataButton = 10270;
    static constexpr int kFontOnlyBox = 10189;
    static constexpr int kResignButton = 10050;
    static constexpr int kVerifiedEdit = 11170;
    static constexpr int kUnsignedEdit = 11180;
    static constexpr int kInvalidEdit = 11200;
    static constexpr int kStateFontButton = 11210;
    static constexpr int kStationLabel = 10318;
    static constexpr int kStationEdit = 10317;
    CDefSignerPage();
    ~CDefSignerPage() override;

    void SetMode(int mode) override;
    void SetModeWithDocument(int mode, const CString& location, std::u16string_view signedText) override;
    void SetStationId(const CString& stationId) override { stationId_ = stationId; }
    void SetTokensEditable(BOOL editable) override { tokensEditable_ = editable; }
    void SetTokenList(const CCardNumberList& tokens) override { tokens_.Copy(tokens); }
    const CCardNumberList& GetTokenList() const override { return tokens_; }
    void SetPassword(const CString& password) override;
    // Loads the policy: a new inkmark's from the user's default, an existing one's from its certificate.
    void SetCryptData(IEnumCertificate* certificates) override;
    BOOL GetSignPolicy(void** bytes, DWORD* length) override;
    BOOL IsDefaultPolicy() const override { return signableData_.IsDefaultPolicy(); }

    // Save's check, without a message: the file location (except for a new inkmark), then the password.
    BOOL Validate(int* control) const;
    // The Change password dialog on the page's password; 1 when a new one was set.
    BOOL ChangePassword();
    void SetObjectState(const CObjectState* states);
    const CObjectState* GetObjectState() const { return &objectStates_; }
    // The file location, shown at once when the window exists.
    void SetLocation(const CString& location);
    const CString& GetLocation() const { return location_; }
    const CString& GetPassword() const { return password_; }
    BOOL IsPasswordChanged() const { return passwordChanged_; }
    BOOL IsDisplayFontOnly() const { return displayFontOnly_; }
    void SetDisplayFontOnly(BOOL fontOnly) { displayFontOnly_ = fontOnly; }
    CCardNumberList& Tokens() { return tokens_; }
    const std::u16string& GetSignedText() const { return signedText_; }
    const CString& GetStationId() const { return stationId_; }
    BOOL AreTokensEditable() const { return tokensEditable_; }
    CSignableDataDlg& SignableData() { return signableData_; }
    // What the policy text holds now.
    std::string GetPolicyText() const { return signableData_.GetPolicyText().str(); }

    void Unlock() override;
    BOOL OnInitDialog() override;

protected:
    void EnableControls() override;

private:
    void OnChangePassword() { ChangePassword(); }
    void OnTokens();
    void OnSignableData();
    void OnViewSignedData();
    void OnResign();
    void OnFontOnly();
    void OnStateFont();
    void OnLeaveState(int id);
    void OnLeaveVerified() { OnLeaveState(kVerifiedEdit); }
    void OnLeaveUnsigned() { OnLeaveState(kUnsignedEdit); }
    void OnLeaveInvalid() { OnLeaveState(kInvalidEdit); }
    void UnlockTokens();

    BOOL passwordChanged_ = FALSE;
    BOOL displayFontOnly_ = FALSE;
    std::u16string signedText_;
    CString location_, password_, stationId_;
    IEnumCertificate* certificates_ = nullptr;
    CSignableDataDlg signableData_;
    BOOL tokensEditable_ = FALSE;
    CCardNumberList tokens_;
    BOOL statesGiven_ = FALSE;
    CObjectState objectStates_;
};

class CWaterPage : public CDefinitionsPage, public IWaterPage {
public:
    static constexpr UINT kTemplateId = 136;
    static constexpr int kTextEdit = 10161;
    static constexpr int kPreviewGroup = 11160;
    static constexpr int kSuspendBox = 10076;
    static constexpr int kUseBox = 10051;
    static constexpr int kAllowSuspendBox = 10079;
    static constexpr int kSignerCaptionRadio = 10215;
    static constexpr int kMessageRadio = 10216;
    static constexpr int kVerticalCombo = 11140;
    static constexpr int kHorizontalCombo = 11120;
    static constexpr int kFontButton = 10130;
    static constexpr int kPreviewWindow = 10018;
    CWaterPage();
    void SetMode(int mode) override { mode_ = mode; }
    void SetWatermark(const CWatermark* watermark) { preview_.SetWatermark(watermark); }
    const CWatermark* GetWatermark() const { return preview_.GetWatermark(); }
    CWatermark* GetWatermark() { return preview_.GetWatermark(); }
    void SetFontFile(const CString& faceName, const CString& path) { preview_.SetFontFile(faceName, path); }
    void SetFontData(const CFontInfo& font);
    CCaptionPreviewWnd& Preview() { return preview_; }
    // 1 = the signer's caption (line 0), 2 = the inkmark message (line 1).
    int GetCurrentLine() const { return currentLine_; }

    // Combo index to text-drawing flag and back; a stored flag of no index selects index 0.
    static UINT HorizontalFlag(int index);
    static UINT VerticalFlag(int index);
    static int HorizontalIndex(UINT flag);
    static int VerticalIndex(UINT flag);

    BOOL OnInitDialog() override;

protected:
    void EnableControls() override;
    bool IsSilent(int id) const override;

private:
    CaptionLine& Line() { return preview_.GetWatermark()->GetLine(currentLine_ - 1); }
    void LoadLine();
    void UpdateUseState();
    void UpdateSuspendState();
    void Repaint();
    void OnUse();
    void OnAllowSuspend();
    void OnSuspend();
    void OnTextChange();
    void OnHorizontal() { OnAlignment(kHorizontalCombo); }
    void OnVertical() { OnAlignment(kVerticalCombo); }
    void OnAlignment(int combo);
    void OnFont();
    void OnSignerCaption();
    void OnMessage();

    int currentLine_ = 1;
    bool loading_ = false;
    CCaptionPreviewWnd preview_;
};

// The inkmark drawn in its own font on a framed sample whose blank is the inkmark's glyph.
class CInkmarkSample : public CWnd {
public:
    // The font the blank is drawn in (the caller keeps it); null draws it in the dialog's font.
    void SetSampleFont(CFont* font);
    void OnPaint() override;

private:
    CFont* font_ = nullptr;
};

class CSignPreview : public CDefinitionsPage {
public:
    static constexpr UINT kTemplateId = 14000;
    static constexpr int kSample = 10002;
    static constexpr int kSizeText = 10064;
    static constexpr int kSlider = 20000;
    CSignPreview();
    // The inkmark's font, from its file or from bytes that stay the caller's.
    void SetFontFile(const CString& faceName, const CString& path);
    void SetFontData(const CFontInfo& font);
    const CString& GetFaceName() const { return faceName_; }
    const CString& GetFontPath() const { return fontPath_; }
    const BYTE* GetFontBytes() const { return fontBytes_; }
    DWORD GetFontLength() const { return fontLength_; }
    BOOL IsFontLoaded() const { return fontLoaded_; }
    CInkmarkSample& Sample() { return sample_; }

    BOOL OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;

private:
    void ShowSize(int size);

    CString faceName_, fontPath_;
    const BYTE* fontBytes_ = nullptr;
    DWORD fontLength_ = 0;
    CInkmarkSample sample_;
    BOOL fontLoaded_ = FALSE;
    CEmbeddedFont font_;
};
