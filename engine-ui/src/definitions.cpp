/*
 * Runs the five-page definitions sheet from opening to saving. The mode, set with the CCryptData
 * before the sheet opens, decides whether the extra button mails a new inkmark or logs in to an
 * existing one. A log-in hands the password and location to the signer page and then unlocks the
 * pages; until they are unlocked, OK closes the sheet without saving. Save validates the pages in
 * order and settles the file's location, but writes no file itself. The sheet also holds the hint
 * state and turns tabs into help topics and tips.
 */
#include "corvane/engine_ui/definitions.h"

#include "corvane/com/memory.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/verify_password_dlg.h"
#include "corvane/ui/cursor.h"
#include "engine_icons.h"
#include "sheet_extras.h"

#include <openssl/crypto.h>

namespace ids = corvane::engine::ids;
using namespace corvane::engine_ui;

namespace {

constexpr UINT kSheetIcon = 14700;
constexpr UINT kSheetHelpTopic = 12321;
// Adding the tab index gives the popup's context: the signer page is tab 2, so 18006 + 2 = 18008,
// the number that page uses for itself.
constexpr UINT kFirstTabPopup = 18006;
// By tab index: the page's help topic and the tab's tip.
constexpr UINT kPageTopics[] = {10100, 10200, 13900, 136, 14000};
constexpr UINT kTabTips[] = {ids::kPrimaryTabTip, ids::kCertificateTabTip, ids::kOptionsTabTip,
                             ids::kCaptionTabTip, ids::kPreviewTabTip};
// Bounds every lookup in the two tables above, so it must agree with their lengths and with the
// number of pages added in the constructor.
constexpr int kPageCount = 5;

} // namespace

// The order of the AddPage calls fixes the tab indexes, which kPageTopics, kTabTips and the popup
// contexts rely on; moving a page means moving its entries too.
CDefinitions::CDefinitions(UINT captionId, CWnd* parent, UINT selectPage)
    : EngineHelp<CPropertySheet>(captionId, parent, selectPage) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    m_template.exStyle |= WS_EX_CONTEXTHELP;
    AddPage(&userPage);
    AddPage(&certPage);
    AddPage(&signerPage);
    AddPage(&waterPage);
    AddPage(&previewPage);
    MapControl(kHintBox, BN_CLICKED, &CDefinitions::OnHintBox);
    MapControl(kMailButton, BN_CLICKED, &CDefinitions::OnExtraButton);
    MapControl(kLogInButton, BN_CLICKED, &CDefinitions::OnExtraButton);
    MapControl(IDHELP, BN_CLICKED, &CDefinitions::OnHelpButton);
}

// Sets only the sheet's own mode and owner; the signer page has a mode of its own. The sheet
// merely keeps the pointer, which must stay valid while the sheet uses it.
void CDefinitions::SetMode(int mode, CCryptData* owner) {
    mode_ = mode;
    owner_ = owner;
}

// The signer page deciphers its tokens here, so its password must be set first. Certificate fields
// become editable only for a new inkmark; the preview page has nothing to unlock.
void CDefinitions::UnlockPages() {
    unlocked_ = TRUE;
    if (mode_ == kDefinitionsNew)
        certPage.EnableEditing();
    userPage.Unlock();
    signerPage.Unlock();
    waterPage.Unlock();
}

void CDefinitions::SetFontFile(const CString& faceName, const CString& fontFile) {
    previewPage.SetFontFile(faceName, fontFile);
    waterPage.SetFontFile(faceName, fontFile);
}

void CDefinitions::SetFontData(const CFontInfo& font) {
    previewPage.SetFontData(font);
    waterPage.SetFontData(font);
}

void CDefinitions::SetIssuerPrivateKey(const BYTE* key, UINT length) {
    issuerKey_.Keep(key, length);
}

void CDefinitions::SetSignerPrivateKey(const BYTE* key, UINT length) {
    signerKey_.Keep(key, length);
}

// Each output may be null when the caller does not need it.
void CDefinitions::GetSignerTexts(CString* signerName, CString* description, CString* password) const {
    if (signerName)
        *signerName = userPage.GetSignerName();
    if (description)
        *description = userPage.GetDescription();
    if (password)
        *password = signerPage.GetPassword();
}

void CDefinitions::GetUserTimes(CTime* created, CTime* modified) const {
    if (created)
        *created = userPage.GetCreated();
    if (modified)
        *modified = userPage.GetModified();
}

void CDefinitions::GetCertificateInfo(CCertInfo* info, CString* certificateId) const {
    certPage.GetCertificateInfo(info, certificateId);
}

BOOL CDefinitions::GetSignerPrivateKey(BYTE** out, int* length) const {
    return signerKey_.CopyOut(out, length);
}

BOOL CDefinitions::GetIssuerPrivateKey(BYTE** out, int* length) const {
    return issuerKey_.CopyOut(out, length);
}

BOOL CDefinitions::OnInitDialog() {
    EngineHelp::OnInitDialog();
    ShowEngineIcon(this, kSheetIcon);
    // OK loses the default button's look; Enter still reaches it as the dialog's default id.
    static_cast<CButton*>(GetDlgItem(IDOK))->SetButtonStyle(BS_PUSHBUTTON);
    EnableToolTips(TRUE);
    hints_.Load(); // before the pages are made: their controls take the focus, which may ask for hints
    // Every page window is made now, so that Save can validate and read them all; their tabs' hints wait
    // until the sheet is shown.
    for (int index = 0; index < GetPageCount(); ++index)
        SetActivePage(index);
    // Set only after the loop, because HintTab does nothing before that; otherwise every page
    // visited would pop up its hint.
    initialised_ = true;
    // Modes above kDefinitionsDocument get no extra button, just the hint box.
    const bool extra = mode_ <= kDefinitionsDocument;
    const UINT extraId = mode_ == kDefinitionsNew ? kMailButton : kLogInButton;
    const UINT extraText = mode_ == kDefinitionsNew ? ids::kSendByMail : ids::kLogIn;
    AddSheetExtraControls(*this, extra ? &extraButton_ : nullptr, extraId, LoadEngineString(extraText), 1.0,
                          hintBox_);
    if (mode_ == kDefinitionsNew)
        SetDlgItemText(IDOK, "Save");
    hintBox_.SetCheck(hints_.IsOn() ? BST_CHECKED : BST_UNCHECKED);
    // The loop ended on the last page, so the first one is brought back.
    SetActivePage(&userPage);
    return TRUE;
}

// A refused Save keeps the sheet open, with the focus on the control to correct.
void CDefinitions::OnOK() {
    if (Save())
        EngineHelp::OnOK();
}

// Records the given control as the last one hinted, although the popup belongs to the tab.
void CDefinitions::HintTab(int index, int firstControl) {
    if (!initialised_ || !hints_.IsOn())
        return;
    ShowControlPopupHelp(kFirstTabPopup + UINT(index), this, AFX_IDC_TAB_CONTROL);
    hints_.SetLastHinted(firstControl);
}

void CDefinitions::OnHintBox() {
    hints_.Set(hintBox_.GetCheck() == BST_CHECKED);
}

void CDefinitions::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kSheetHelpTopic);
}

// The mail and log-in buttons share one handler, since a sheet has at most one of them and the
// mode tells which.
void CDefinitions::OnExtraButton() {
    if (mode_ == kDefinitionsNew)
        SendByMail();
    else
        LogIn();
}

void CDefinitions::OnControlFocus(int id) {
    if (id == kMailButton || id == kLogInButton || id == kHintBox)
        hints_.Hint(this, id, UINT(id));
}

// Gives the index of the tab below the mouse, or -1 when there is none. As a side effect it stores
// the pointer's position in sheet coordinates; the hit test needs its own conversion, to those of
// the tab control.
int CDefinitions::TabUnderPointer() {
    CTabCtrl* tabs = GetTabControl();
    POINT screen{};
    if (!tabs || !GetCursorPos(&screen))
        return -1;
    POINT inSheet = screen;
    ScreenToClient(&inSheet);
    mousePosition_ = CPoint(inSheet.x, inSheet.y);
    TCHITTESTINFO hit{screen, 0};
    tabs->ScreenToClient(&hit.pt);
    return tabs->HitTest(&hit);
}

BOOL CDefinitions::OnToolTipText(UINT id, std::string& text) {
    if (id != AFX_IDC_TAB_CONTROL)
        return EngineHelp::OnToolTipText(id, text);
    // A tip found for the tab control as a whole wins over the tips of single tabs.
    if (EngineToolTip(id, text))
        return TRUE;
    const int tab = TabUnderPointer();
    if (tab < 0 || tab >= kPageCount)
        return FALSE;
    text = std::string(LoadEngineString(kTabTips[tab])).substr(0, 79);
    return TRUE;
}

// F1 alone opens the full help topic, while Shift+F1 or a help click shows a popup. OK borrows the
// mail button's help for a new inkmark; otherwise it has none, like Cancel and Help. The keys are
// cleared at the end, so that one request does not affect the next.
BOOL CDefinitions::OnHelpInfo(HELPINFO* info) {
    int id = HelpControlId(info);
    const bool f1Only = m_keys.F1() && !m_keys.Shift();
    if (id == IDOK)
        id = mode_ == kDefinitionsNew ? kMailButton : 0;
    if (id == IDCANCEL || id == IDHELP)
        id = 0;
    if (id == int(AFX_IDC_TAB_CONTROL)) {
        const int current = GetActiveIndex();
        if (f1Only) {
            if (current >= 0 && current < kPageCount)
                EngineWinHelp(this, HELP_CONTEXT, kPageTopics[current]);
        } else {
            // Shift+F1 asks about the current tab, a help click about the tab under the pointer.
            const int tab = m_keys.Shift() ? current : TabUnderPointer();
            if (tab >= 0 && tab < kPageCount)
                ShowControlPopupHelp(kFirstTabPopup + UINT(tab), this, AFX_IDC_TAB_CONTROL);
        }
    } else if (id) {
        if (f1Only)
            EngineWinHelp(this, HELP_CONTEXT, UINT(id));
        else
            ShowControlPopupHelp(UINT(id), this, UINT(id));
    }
    m_keys.Clear();
    return TRUE;
}

// The page is activated first, because a control on a hidden page cannot take the focus.
void CDefinitions::FocusFailing(CPropertyPage* page, int control) {
    SetActivePage(page);
    if (CWnd* failing = page->GetDlgItem(control))
        page->GotoDlgCtrl(failing);
}

BOOL CDefinitions::Save() {
    saved_ = FALSE;
    // A sheet nobody logged in to closes without saving.
    if (!unlocked_)
        return TRUE;
    // Only a new inkmark or its owner's sheet has input to check; other modes go straight to the
    // location.
    if (mode_ == kDefinitionsNew || mode_ == kDefinitionsOwner) {
        int control = 0;
        if (!userPage.Validate(&control)) {
            FocusFailing(&userPage, control);
            return FALSE;
        }
        // Validation reads the page's controls, so its window must exist.
        if (!certPage.IsCreated())
            SetActivePage(&certPage);
        if (!certPage.Validate(&control)) {
            FocusFailing(&certPage, control);
            return FALSE;
        }
        if (!signerPage.Validate(&control)) {
            FocusFailing(&signerPage, control);
            // Without a password the owner is asked for one at once; with one set, Save goes on.
            if (control != CDefSignerPage::kChangePasswordButton)
                return FALSE;
            // If the user cancels, control still names the password button from the first check,
            // and the focus goes there.
            if (!signerPage.ChangePassword() || !signerPage.Validate(&control)) {
                FocusFailing(&signerPage, control);
                return FALSE;
            }
        }
    }
    // A mailed inkmark goes to a new folder of the user's own under the temporary folder, named after its
    // signer: nothing there can be overwritten or later deleted by the hand-off.
    CString location = signerPage.GetLocation();
    if (mode_ == kDefinitionsNew && owner_ && owner_->GetMailRequest() &&
        !MakeMailedFilePath(userPage.GetSignerName(), ".dmk", &location))
        return FALSE;
    // Reached with an empty location mostly for a new inkmark that is not mailed. Cancelling the
    // file chooser keeps the sheet open and saved_ FALSE.
    if (location.IsEmpty() && !ChooseInkmarkFile(&location, FALSE))
        return FALSE;
    signerPage.SetLocation(location);
    saved_ = TRUE;
    return TRUE;
}

BOOL CDefinitions::SendByMail() {
    if (mode_ != kDefinitionsNew || !owner_)
        return FALSE;
    // Set before Save, which reads the request to choose the location, and withdrawn if Save
    // fails, so that a later OK does not mail the inkmark.
    owner_->SetMailRequest(TRUE);
    if (Save()) {
        // Ends the dialog directly, because OnOK would run Save a second time.
        EndDialog(IDOK);
        return TRUE;
    }
    owner_->SetMailRequest(FALSE);
    return FALSE;
}

void CDefinitions::LogIn() {
    CVerifyPasswordDlg dialog(this);
    dialog.SetCryptData(owner_);
    dialog.SetPathName(signerPage.GetLocation());
    dialog.SetMode(mode_ == kDefinitionsOwner ? 1 : 0);
    if (!signerPage.GetSignedText().empty())
        dialog.SetSignText(signerPage.GetSignedText());
    BOOL good = FALSE;
    if (dialog.DoModal() == IDOK) {
        if (mode_ == kDefinitionsOwner) {
            // The owner's log-in counts only when it handed back the deciphered key.
            BYTE* key = nullptr;
            int length = 0;
            if (dialog.GetSignerPrivateKey(&key, &length) && key && length > 0) {
                SetSignerPrivateKey(key, UINT(length));
                good = TRUE;
            }
            if (key) {
                // The key is wiped before its memory is freed, even when the log-in did not count.
                OPENSSL_cleanse(key, size_t(length));
                CoTaskMemFree(key);
            }
        } else {
            good = TRUE;
        }
    }
    if (good) {
        CString password;
        dialog.GetPassword(&password);
        // Password and location go in before UnlockPages, which uses both: the signer page reads
        // its tokens with the password and shows the location.
        signerPage.SetPassword(password);
        WipeText(password);
        signerPage.SetLocation(dialog.GetPathName());
        UnlockPages();
        // The focus moves to the tabs before the log-in button is disabled, since a disabled
        // button that still held it would leave the keyboard without a target.
        if (CTabCtrl* tabs = GetTabControl())
            tabs->SetFocus();
        extraButton_.EnableWindow(FALSE);
    }
    signerPage.SignableData().SetOwner(good);
}

// Called by the signer page's resign button. Without an owner it returns FALSE, which the page
// reports like a failed signing.
BOOL CDefinitions::ResignDocument(std::u16string_view text, const CString& inkmarkPath,
                                  const CString& password) {
    return owner_ && owner_->SignText(text, password, inkmarkPath, this);
}
