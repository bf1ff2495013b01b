/*
 * Runs the options page of the definitions sheet: the inkmark's location, its password, tokens and
 * signable data, the texts and font of the object states, and signing a document again. The mode
 * fixes which actions can ever be used, and unlocked_ opens the protected ones once the sheet
 * calls Unlock. The page keeps the password, location and token list itself but reaches the
 * CCryptData through its sheet, so the token and signing actions depend on GetDefinitions. Edits
 * change the page's members and call OnModified; the sheet asks Validate before it saves.
 */
#include "change_password_dlg.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/ui/common_dialogs.h"
#include "signed_data_dlg.h"
#include "token_dialogs.h"

#include <openssl/crypto.h>

namespace ids = corvane::engine::ids;
using corvane::engine_ui::WipeText;

namespace {

constexpr UINT kTabIcon = 10245;
constexpr UINT kTabPopup = 18008;

// Builds the page in code. Three rows of label and edit have the same shape and are appended in a
// loop, followed by the font button and the station line, so that the order of the items still
// runs from top to bottom.
DialogTemplate optionsTemplate() {
    using P = CDefSignerPage;
    const auto button = [](int id, const char* text, int x, int y) {
        return DialogItem{id, ControlKind::PushButton, text, x, y, 110, 14, WS_TABSTOP};
    };
    // The label sits two units below the top of its edit, which lines up their texts: for y = 117
    // the label is at 119. It comes first in the pair because Windows passes a label's mnemonic on
    // to the next control.
    const auto state = [](int id, const char* label, int y) {
        return std::pair{DialogItem{IDC_STATIC, ControlKind::Static, label, 14, y + 2, 40, 8},
                         DialogItem{id, ControlKind::Edit, "", 58, y, 180, 12, WS_TABSTOP | ES_AUTOHSCROLL}};
    };
    DialogTemplate made{
        P::kTemplateId,
        "Options",
        252,
        218,
        {
            {IDC_STATIC, ControlKind::GroupBox, "DMK &file location", 7, 4, 238, 26},
            {P::kLocationEdit, ControlKind::Edit, "", 14, 14, 224, 12,
             WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL},
            {IDC_STATIC, ControlKind::GroupBox, "Owner actions", 7, 33, 118, 70},
            button(P::kChangePasswordButton, "&Change password", 11, 45),
            button(P::kTokensButton, "Token &Protection", 11, 63),
            button(P::kSignableDataButton, "&Signable data", 11, 81),
            {IDC_STATIC, ControlKind::GroupBox, "Signer actions", 128, 33, 117, 70},
            button(P::kViewSignedDataButton, "&View signed data", 131, 45),
            {P::kFontOnlyBox, ControlKind::CheckBox, "&Display Font Only", 131, 65, 110, 10, WS_TABSTOP},
            button(P::kResignButton, "&Resign the document", 131, 81),
            {IDC_STATIC, ControlKind::GroupBox, "Object states", 7, 106, 238, 82},
        }};
    for (const auto& [label, edit] :
         {state(P::kVerifiedEdit, "Verifie&d", 117), state(P::kUnsignedEdit, "&Unsigned", 133),
          state(P::kInvalidEdit, "&Invalid", 149)}) {
        made.items.push_back(label);
        made.items.push_back(edit);
    }
    made.items.push_back(
        {P::kStateFontButton, ControlKind::PushButton, "&Object state font", 58, 167, 110, 14, WS_TABSTOP});
    made.items.push_back({P::kStationLabel, ControlKind::Static, "Signing S&tation ID", 7, 195, 70, 8});
    made.items.push_back({P::kStationEdit, ControlKind::Edit, "", 80, 193, 165, 12,
                          WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL});
    return made;
}

// Ties an edit to the state number that CObjectState uses and to the text that returns when the
// edit is left empty.
struct StateEdit {
    int id;
    int state;
    UINT defaultText;
};
constexpr StateEdit kStateEdits[] = {{CDefSignerPage::kVerifiedEdit, 1, ids::kVerifiedStateText},
                                     {CDefSignerPage::kUnsignedEdit, 2, ids::kUnsignedStateText},
                                     {CDefSignerPage::kInvalidEdit, 3, ids::kInvalidStateText}};

} // namespace

// Lets GDI create the font and reads the description back, so the result is a complete LOGFONT. If
// the font cannot be created, the stock system font is described instead and the height and weight
// asked for are ignored.
LOGFONT ArialLogFont(int height, int weight) {
    CFont font;
    LOGFONT wanted{};
    if (font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")) {
        font.GetLogFont(&wanted);
        return wanted;
    }
    CFont system;
    system.CreateStockObject(SYSTEM_FONT);
    system.GetLogFont(&wanted);
    return wanted;
}

CDefSignerPage::CDefSignerPage()
    : CDefinitionsPage(optionsTemplate(), kTabIcon, kTabPopup, kLocationEdit,
                       {kLocationEdit, kVerifiedEdit, kUnsignedEdit, kInvalidEdit, kResignButton,
                        kChangePasswordButton, kFontOnlyBox, kViewSignedDataButton, kStateFontButton}) {
    MapControl(kChangePasswordButton, BN_CLICKED, &CDefSignerPage::OnChangePassword);
    MapControl(kTokensButton, BN_CLICKED, &CDefSignerPage::OnTokens);
    MapControl(kSignableDataButton, BN_CLICKED, &CDefSignerPage::OnSignableData);
    MapControl(kViewSignedDataButton, BN_CLICKED, &CDefSignerPage::OnViewSignedData);
    MapControl(kResignButton, BN_CLICKED, &CDefSignerPage::OnResign);
    MapControl(kFontOnlyBox, BN_CLICKED, &CDefSignerPage::OnFontOnly);
    MapControl(kStateFontButton, BN_CLICKED, &CDefSignerPage::OnStateFont);
    MapControl(kVerifiedEdit, EN_KILLFOCUS, &CDefSignerPage::OnLeaveVerified);
    MapControl(kUnsignedEdit, EN_KILLFOCUS, &CDefSignerPage::OnLeaveUnsigned);
    MapControl(kInvalidEdit, EN_KILLFOCUS, &CDefSignerPage::OnLeaveInvalid);
}

// The page holds its own copy of the password, which is overwritten before the memory is released.
CDefSignerPage::~CDefSignerPage() {
    WipeText(password_);
}

// Clears the location and signed text of an earlier document, so they cannot be mixed with the new
// mode.
void CDefSignerPage::SetMode(int mode) {
    mode_ = mode;
    location_.Empty();
    signedText_.clear();
}

void CDefSignerPage::SetModeWithDocument(int mode, const CString& location, std::u16string_view signedText) {
    mode_ = mode;
    location_ = location;
    signedText_ = signedText;
}

// The old text is wiped before it is replaced. The comparison comes first, so that passing the
// page's own password back does not wipe the text about to be copied.
void CDefSignerPage::SetPassword(const CString& password) {
    if (password_ == password)
        return;
    WipeText(password_);
    password_ = password;
}

// Reads mode_, so SetMode or SetModeWithDocument must be called first. Only in new mode do the
// signable data start with owner rights; later CDefinitions::LogIn sets them by its outcome.
void CDefSignerPage::SetCryptData(IEnumCertificate* certificates) {
    certificates_ = certificates;
    signableData_.SetOwner(mode_ == kDefinitionsNew);
    signableData_.SetDefaultMode(mode_ == kDefinitionsNew);
    signableData_.AttachCertificateList(certificates);
}

BOOL CDefSignerPage::GetSignPolicy(void** bytes, DWORD* length) {
    return signableData_.GetPolicyBytes(bytes, length);
}

// A missing location is reported before a missing password. A new inkmark needs no location yet,
// as the sheet chooses one after this check. The control is written only on failure, and a null
// pointer is accepted.
BOOL CDefSignerPage::Validate(int* control) const {
    int failing = 0;
    if (mode_ != kDefinitionsNew && location_.IsEmpty())
        failing = kLocationEdit;
    else if (password_.IsEmpty())
        failing = kChangePasswordButton;
    if (failing && control)
        *control = failing;
    return failing == 0;
}

// A null pointer changes nothing. Otherwise statesGiven_ keeps OnInitDialog from replacing the
// given font with its default.
void CDefSignerPage::SetObjectState(const CObjectState* states) {
    if (!states)
        return;
    objectStates_ = *states;
    statesGiven_ = TRUE;
}

// May be called before the page has a window; OnInitDialog then shows the location if the page is
// unlocked.
void CDefSignerPage::SetLocation(const CString& location) {
    location_ = location;
    if (IsCreated())
        SetDlgItemText(kLocationEdit, location_);
}

BOOL CDefSignerPage::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    // A new inkmark has nothing to log in to, so its page starts unlocked. The default font is
    // bold Arial with a height of -64, where the minus sign asks for character height instead of
    // cell height.
    if (mode_ == kDefinitionsNew) {
        unlocked_ = TRUE;
        if (!statesGiven_)
            objectStates_.SetLogFont(ArialLogFont(-64, FW_BOLD));
    }
    // While the page is locked the location stays hidden; Unlock fills it in later.
    if (unlocked_ && !location_.IsEmpty())
        SetDlgItemText(kLocationEdit, location_);
    for (const StateEdit& edit : kStateEdits)
        SetDlgItemText(edit.id, objectStates_.GetStateText(edit.state));
    CheckDlgButton(kFontOnlyBox, displayFontOnly_ ? BST_CHECKED : BST_UNCHECKED);
    EnableControls();
    if (mode_ > kDefinitionsOwner) {
        SetDlgItemText(kStationEdit, stationId_);
    } else {
        GetDlgItem(kStationEdit)->ShowWindow(SW_HIDE);
        GetDlgItem(kStationLabel)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Applies the mode and the lock together, and must run again whenever unlocked_ changes. Changing
// the password needs a new or owner sheet, signing again needs a document sheet, and viewing the
// signed data depends on the mode alone. The state texts can be read while locked but not edited.
void CDefSignerPage::EnableControls() {
    const bool owner = mode_ == kDefinitionsNew || mode_ == kDefinitionsOwner;
    Enable(kChangePasswordButton, unlocked_ && owner);
    Enable(kResignButton, unlocked_ && mode_ == kDefinitionsDocument);
    Enable(kStateFontButton, unlocked_);
    Enable(kFontOnlyBox, unlocked_);
    Enable(kViewSignedDataButton, mode_ >= kDefinitionsDocument);
    for (const StateEdit& edit : kStateEdits)
        SetReadOnly(edit.id, !unlocked_);
}

// The password must already be set, because the tokens are read with it. The window is optional:
// on a page not yet made only the flag and the tokens change, and OnInitDialog does the rest.
void CDefSignerPage::Unlock() {
    unlocked_ = TRUE;
    if (IsCreated() && !location_.IsEmpty())
        SetDlgItemText(kLocationEdit, location_);
    if (mode_ != kDefinitionsNew)
        UnlockTokens();
    if (IsCreated())
        EnableControls();
}

void CDefSignerPage::UnlockTokens() {
    CDefinitions* sheet = GetDefinitions();
    CCryptData* owner = sheet ? sheet->GetOwner() : nullptr;
    if (!owner)
        return;
    owner->GetTokenList(&tokens_, TRUE, password_);
    // The tokens the log-in's machine check found, for the "Updated" event.
    CString found;
    tokens_.BuildEventText(found);
    sheet->SetLoginTokenText(found);
}

// Also called by the sheet's Save when no password is set. TRUE means a new password is in place;
// a cancelled dialog keeps the old one and leaves passwordChanged_ FALSE.
BOOL CDefSignerPage::ChangePassword() {
    passwordChanged_ = FALSE;
    CChangePasswordDlg dialog(this);
    dialog.SetCurrentPassword(password_);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SetPassword(dialog.GetNewPassword());
    passwordChanged_ = TRUE;
    OnModified();
    return TRUE;
}

void CDefSignerPage::OnTokens() {
    CDefinitions* sheet = GetDefinitions();
    CCryptData* owner = sheet ? sheet->GetOwner() : nullptr;
    CTokenListDlg dialog(this);
    dialog.SetReadOnly(!tokensEditable_);
    // Only an owner who logged in, or the maker of a new inkmark, sees the values: everyone else gets the
    // list as the file holds it, enciphered, whose dialog shows only types and descriptions.
    const bool fromFile = mode_ != kDefinitionsNew && (mode_ > kDefinitionsOwner || !unlocked_);
    // The list must be loaded from the inkmark file before it can be read. The key buffers that
    // loading fills are freed on success and on failure, so they are not held while the dialog is
    // open.
    if (fromFile) {
        dialog.SetReadOnly(TRUE);
        if (!owner || !owner->LoadPrivateKey(location_)) {
            if (owner)
                EngineMessageBox(UINT(owner->GetLastError()), this, MB_ICONSTOP);
            if (owner && owner->GetSign())
                owner->GetSign()->FreeKeyBuffers();
            return;
        }
        if (owner->GetSign())
            owner->GetSign()->FreeKeyBuffers();
        owner->GetTokenList(&tokens_, FALSE, nullptr);
    }
    dialog.SetTokenList(tokens_);
    if (dialog.DoModal() == IDOK) {
        tokens_.Copy(dialog.GetTokenList());
        OnModified();
    }
    // Past the early return above, owner cannot be null here. The list loaded for display is
    // dropped again whichever button closed the dialog.
    if (fromFile)
        owner->ClearTokenList();
}

void CDefSignerPage::OnSignableData() {
    // Accepted changes switch off signing again, until EnableControls next sets the button.
    if (signableData_.DoModal() == IDOK)
        Enable(kResignButton, FALSE);
}

void CDefSignerPage::OnViewSignedData() {
    CSignedDataDlg dialog(this);
    dialog.SetText(CString(corvane::wideToAnsi(signedText_).c_str()));
    dialog.DoModal();
}

// Signing and checking are separate steps with separate messages: a failed signing reports the
// inkmark file, while a signature that was made but does not verify reports the public key. The
// user page is refreshed after all three outcomes.
void CDefSignerPage::OnResign() {
    CDefinitions* sheet = GetDefinitions();
    CCryptData* owner = sheet ? sheet->GetOwner() : nullptr;
    if (!sheet || !owner)
        return;
    if (!sheet->ResignDocument(signedText_, location_, password_))
        EngineMessageBox(ids::kWrongInkmarkFile, this, MB_ICONSTOP);
    else if (owner->VerifyInkmark(signedText_, TRUE, this))
        EngineMessageBox(ids::kDocumentSigned, this, MB_ICONINFORMATION);
    else
        EngineMessageBox(ids::kInvalidInkmarkPublicKey, this, MB_ICONSTOP);
    sheet->userPage.RefreshVerification();
}

void CDefSignerPage::OnFontOnly() {
    displayFontOnly_ = IsDlgButtonChecked(kFontOnlyBox) == BST_CHECKED;
    OnModified();
}

// Handles all three state edits by looking up the id. An empty edit gets its default text back
// before the comparison, so clearing a text that was already the default does not mark the page as
// modified.
void CDefSignerPage::OnLeaveState(int id) {
    for (const StateEdit& edit : kStateEdits) {
        if (edit.id != id)
            continue;
        CString text;
        GetDlgItemText(id, text);
        if (text.IsEmpty()) {
            text = LoadEngineString(edit.defaultText);
            SetDlgItemText(id, text);
        }
        if (text == objectStates_.GetStateText(edit.state))
            return;
        objectStates_.SetStateText(edit.state, text);
        OnModified();
    }
}

// The dialog starts from the current font, and nothing changes unless it is accepted.
void CDefSignerPage::OnStateFont() {
    const LOGFONT current = objectStates_.GetLogFont();
    CFontDialog dialog(&current, CF_SCREENFONTS | CF_NOSIZESEL, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    LOGFONT chosen{};
    dialog.GetCurrentFont(&chosen);
    objectStates_.SetLogFont(chosen);
    OnModified();
}
