// The definitions sheet's own pages as the engine sets them up and reads them back: the Primary page
// (signer, description, notes, times), the Options page (file location, password, token bindings, sign
// policy, object states, a signed document's text and station id), the Caption page (the two caption lines)
// and the Preview page (the inkmark's font). Each holds its values; their windows' controls come later.
#pragma once

#include "corvane/engine/caption_settings.h"
#include "corvane/engine/definitions_sheet.h"
#include "corvane/engine/font_data.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/token_list.h"
#include "corvane/ui/property_sheet.h"

#include <string>

class CDefinitions;

// What the sheet's own pages share: the sheet they sit in, their mode and lock, and an apply step that is
// the sheet's Save.
class CDefinitionsPage : public CPropertyPage {
public:
    CDefinitionsPage(UINT templateId, const char* caption);
    CDefinitions* GetDefinitions() const;
    int GetMode() const { return mode_; }
    BOOL IsUnlocked() const { return unlocked_; }
    void Unlock() { unlocked_ = TRUE; }
    BOOL OnApply() override;

protected:
    int mode_ = 0;
    BOOL unlocked_ = FALSE;
};

class CUserPage : public CDefinitionsPage, public IUserPage {
public:
    static constexpr UINT kTemplateId = 10100;
    static constexpr int kSignerNameEdit = 10003;
    CUserPage();

    void SetModeAndTime(int mode, CTime now) override;
    void SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                     const CString& description, const CString& notes) override;
    void SetVerificationText(const char* text) override { verificationText_ = text ? text : ""; }

    // Save's check: an empty signer name is refused with its message; *control names the edit.
    BOOL Validate(int* control);
    // What the user's typing leaves.
    void SetSignerName(const CString& name) { signerName_ = name; }
    void SetDescription(const CString& description) { description_ = description; }
    void SetNotes(const CString& notes) { notes_ = notes; }

    const CString& GetSignerName() const { return signerName_; }
    const CString& GetDescription() const { return description_; }
    const CString& GetNotes() const { return notes_; }
    CTime GetNow() const { return now_; }
    CTime GetCreated() const { return created_; }
    CTime GetModified() const { return modified_; }
    const CString& GetVerificationText() const { return verificationText_; }

private:
    CTime now_, created_, modified_;
    CString signerName_, description_, notes_, verificationText_;
};

class CDefSignerPage : public CDefinitionsPage, public IDefSignerPage {
public:
    static constexpr UINT kTemplateId = 13900;
    static constexpr int kLocationEdit = 10081;
    static constexpr int kChangePasswordButton = 10071;
    CDefSignerPage();

    void SetMode(int mode) override;
    void SetModeWithDocument(int mode, const CString& location, std::u16string_view signedText) override;
    void SetStationId(const CString& stationId) override { stationId_ = stationId; }
    void SetTokensEditable(BOOL editable) override { tokensEditable_ = editable; }
    void SetTokenList(const CCardNumberList& tokens) override { tokens_.Copy(tokens); }
    const CCardNumberList& GetTokenList() const override { return tokens_; }
    void SetPassword(const CString& password) override { password_ = password; }
    // Loads the policy: a new inkmark's from the user's default, an existing one's from its certificate.
    void SetCryptData(IEnumCertificate* certificates) override;
    BOOL GetSignPolicy(void** bytes, DWORD* length) override;
    BOOL IsDefaultPolicy() const override { return defaultPolicy_; }

    // Save's check, without a message: the file location (except for a new inkmark), then the password.
    BOOL Validate(int* control) const;
    void SetObjectState(const CObjectState* states);
    const CObjectState* GetObjectState() const { return &objectStates_; }
    void SetLocation(const CString& location) { location_ = location; }
    const CString& GetLocation() const { return location_; }
    const CString& GetPassword() const { return password_; }
    CCardNumberList& Tokens() { return tokens_; }
    const std::u16string& GetSignedText() const { return signedText_; }
    const CString& GetStationId() const { return stationId_; }
    BOOL AreTokensEditable() const { return tokensEditable_; }
    const std::string& GetPolicyText() const { return policy_; }

private:
    CString location_, password_, stationId_;
    std::u16string signedText_;
    BOOL tokensEditable_ = FALSE;
    CCardNumberList tokens_;
    IEnumCertificate* certificates_ = nullptr;
    BOOL defaultPolicy_ = TRUE;
    std::string policy_;
    CObjectState objectStates_;
};

class CWaterPage : public CDefinitionsPage, public IWaterPage {
public:
    static constexpr UINT kTemplateId = 136;
    CWaterPage();
    void SetMode(int mode) override { mode_ = mode; }
    void SetWatermark(const CWatermark* watermark);
    const CWatermark* GetWatermark() const { return &watermark_; }
    CWatermark* GetWatermark() { return &watermark_; }

private:
    CWatermark watermark_;
};

class CSignPreview : public CDefinitionsPage {
public:
    static constexpr UINT kTemplateId = 14000;
    CSignPreview();
    // The inkmark's font, from its file or from bytes that stay the caller's.
    void SetFontFile(const CString& faceName, const CString& path);
    void SetFontData(const CFontInfo& font);
    const CString& GetFaceName() const { return faceName_; }
    const CString& GetFontPath() const { return fontPath_; }
    const BYTE* GetFontBytes() const { return fontBytes_; }

private:
    CString faceName_, fontPath_;
    const BYTE* fontBytes_ = nullptr;
    DWORD fontLength_ = 0;
};
