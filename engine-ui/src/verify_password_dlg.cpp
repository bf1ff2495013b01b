/*
 * Logs a signer in with a password and an inkmark file or card, and depending on the mode also
 * signs a text or decrypts the private key. Pressing OK runs a chain of steps that share one
 * Attempt; a step that fails clears its good switch and the later steps are skipped. Error ids
 * travel in the security context of the inkmark, while failures_ counts across attempts and closes
 * the dialog when it passes the limit. The password and the key copy are held in members, for the
 * caller to fetch afterwards, and are wiped when the dialog object is destroyed.
 */
#include "corvane/engine_ui/verify_password_dlg.h"

#include "corvane/base/text.h"
#include "corvane/base/wiped_text.h"
#include "corvane/com/memory.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/engine_dialogs.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/password_text.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_messages.h"
#include "corvane/ui/data_exchange.h"
#include "engine_icons.h"

#include <cstring>
#include <openssl/crypto.h>

namespace ids = corvane::engine::ids;
using corvane::engine_ui::CEngineDialog;
using corvane::engine_ui::WipeText;

namespace {

constexpr UINT kIconId = 14500;
constexpr UINT kTitleId = 61532;         // "Signer's Log-in"
constexpr UINT kCardPromptId = 18022;    // "Loading Prk from ASE, please put your card in..."
constexpr UINT kChooseTitleId = 61467;   // "Choose a Inkmark file"
constexpr UINT kInkmarkFilterId = 61463; // "Inkmark files (*.dmk)|*.dmk|..."
constexpr int kCantAccessCsp = 61447;
constexpr int kCantOpenFile = 61451;
constexpr int kFileNotFound = 61487;
constexpr int kPasswordInvalid = 61488;
constexpr int kCantGetPrivateKey = 61489;
constexpr int kWrongInkmarkFile = 61490;
constexpr int kNoPrivateKeyHere = 61745;
constexpr UINT kMissingTokenCaption = 61728;
constexpr UINT kStandardCaption = 61472;
// Stands in path_ in place of a file name when the inkmark is on a card.
constexpr const char* kCardPath = "PCSC";
// A failure count that makes the attempt under way the last one.
constexpr int kLastAttempt = 2;

DialogTemplate logInTemplate() {
    return DialogTemplate{CVerifyPasswordDlg::kTemplateId,
                          "Verify password",
                          226,
                          92,
                          {
                              {IDC_STATIC, ControlKind::GroupBox, "", 7, 4, 212, 60},
                              {IDC_STATIC, ControlKind::Static, "&Password", 14, 16, 50, 8},
                              {CVerifyPasswordDlg::kPasswordEdit, ControlKind::Edit, "", 70, 14, 140, 12,
                               ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP},
                              {IDC_STATIC, ControlKind::Static, "&Inkmark file", 14, 38, 50, 8},
                              {CVerifyPasswordDlg::kFileEdit, ControlKind::Edit, "", 70, 36, 100, 12,
                               ES_AUTOHSCROLL | WS_TABSTOP},
                              {CVerifyPasswordDlg::kBrowseButton, ControlKind::PushButton, "&Browse", 174, 35,
                               36, 14, WS_TABSTOP},
                              {IDOK, ControlKind::DefPushButton, "OK", 49, 70, 50, 14, WS_TABSTOP},
                              {IDCANCEL, ControlKind::PushButton, "Cancel", 103, 70, 50, 14, WS_TABSTOP},
                              {IDHELP, ControlKind::PushButton, "&Help", 157, 70, 50, 14, WS_TABSTOP},
                          },
                          WS_EX_CONTEXTHELP};
}

} // namespace

// The three switches of one OK.
struct CVerifyPasswordDlg::Attempt {
    bool good = true;
    // Cleared when a step has already shown its own message, or when the dialog is to end without
    // one.
    bool showMessage = true;
    // Cleared to leave the error in the security context after the dialog closes, where the caller
    // can still read it.
    bool clearError = true;
    int messageId = 0; // the log-in's own message id
};

CVerifyPasswordDlg::CVerifyPasswordDlg(CWnd* parent) : CEngineDialog(logInTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP}, {IDOK, IDCANCEL}};
    MapControl(kBrowseButton, BN_CLICKED, &CVerifyPasswordDlg::OnBrowse);
    MapControl(kPasswordEdit, EN_KILLFOCUS, &CVerifyPasswordDlg::OnLeavePassword);
    MapControl(kFileEdit, EN_KILLFOCUS, &CVerifyPasswordDlg::OnLeaveFile);
    MapControl(IDHELP, BN_CLICKED, &CVerifyPasswordDlg::OnHelpButton);
}

CVerifyPasswordDlg::~CVerifyPasswordDlg() {
    corvane::WipeText(typedPassword_);
    // An owner's log-in signs the password in place of a text.
    corvane::WipeText(signText_);
    FreeKeyCopy();
}

void CVerifyPasswordDlg::FreeKeyCopy() {
    // The key bytes are overwritten before the block is released, so they do not linger in freed
    // memory. Pointer and length are reset together, which makes a repeated call harmless.
    if (keyCopy_)
        OPENSSL_cleanse(keyCopy_, size_t(keyLength_));
    CoTaskMemFree(keyCopy_);
    keyCopy_ = nullptr;
    keyLength_ = 0;
}

BOOL CVerifyPasswordDlg::GetPassword(CString* password) const {
    return corvane::engine::PasswordFromWide(typedPassword_, password);
}

// Hands out a separate copy that the caller must release with CoTaskMemFree. Whatever *out points
// to is freed first, so it must be null or a block from the same allocator. Without a decrypted
// key the result is FALSE with a null pointer and length 0.
BOOL CVerifyPasswordDlg::GetSignerPrivateKey(BYTE** out, int* length) const {
    if (!out || !length)
        return FALSE;
    CoTaskMemFree(*out);
    *out = nullptr;
    *length = 0;
    if (!keyCopy_)
        return FALSE;
    *out = static_cast<BYTE*>(CoTaskMemAlloc(size_t(keyLength_)));
    if (!*out)
        return FALSE;
    std::memcpy(*out, keyCopy_, size_t(keyLength_));
    *length = keyLength_;
    return TRUE;
}

BOOL CVerifyPasswordDlg::GetTokenMessage(int id, CString& out) const {
    // The token types of the inkmark shape the message; without an inkmark 0 is passed.
    return ::GetTokenMessage(id, inkmark_ ? inkmark_->GetTokenTypes() : 0, out);
}

BOOL CVerifyPasswordDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    corvane::engine_ui::ShowEngineIcon(this, kIconId);
    ticks_ = 0;
    SetWindowText(LoadEngineString(kTitleId));
    EnableToolTips(TRUE);
    static_cast<CEdit*>(GetDlgItem(kPasswordEdit))->LimitToCodePage();
    if (!path_.IsEmpty()) {
        // For a card the file edit shows a prompt instead of a path. cardFlag_ remembers this, so
        // that the prompt is not later taken for a file name.
        if (path_ == kCardPath) {
            SetDlgItemText(kFileEdit, LoadEngineString(kCardPromptId));
            static_cast<CEdit*>(GetDlgItem(kFileEdit))->SetReadOnly(TRUE);
            GetDlgItem(kBrowseButton)->EnableWindow(FALSE);
            cardFlag_ = TRUE;
        } else {
            SetDlgItemText(kFileEdit, path_);
        }
    }
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetTimer(kRefocusTimer, 100);
    return TRUE;
}

void CVerifyPasswordDlg::DoDataExchange(CDataExchange* dx) {
    // Data moves only from the controls to the members; the stored password is not written back
    // into its edit.
    if (!dx->m_bSaveAndValidate)
        return;
    // The former password is wiped before the new one is read, so no remains of it stay in the
    // buffer.
    corvane::WipeText(typedPassword_);
    if (CWnd* edit = GetDlgItem(kPasswordEdit))
        edit->GetWindowText(typedPassword_);
    DDX_Text(dx, kFileEdit, fileText_);
}

// For the first kRefocusTicks ticks, 100 ms apart, the dialog takes the focus back if it has gone
// elsewhere. After that the timer is stopped and the user can switch away freely.
void CVerifyPasswordDlg::OnTimer(UINT_PTR id) {
    if (id != kRefocusTimer)
        return CEngineDialog::OnTimer(id);
    ++ticks_;
    // The dialog takes the focus back as a dialog does: onto the control that had it last.
    const CWnd* focus = GetFocus();
    // GetFocus gives null when the focus is in a window of another thread, so that case counts as
    // lost. Focus on a control of this dialog is left alone.
    if (!focus || focus == this || focus->GetTopLevelParent() != this) {
        CWnd* control = GetDlgItem(lastFocused_);
        (control ? control : this)->SetFocus();
    }
    if (ticks_ >= kRefocusTicks)
        KillTimer(kRefocusTimer);
}

void CVerifyPasswordDlg::OnControlFocus(int id) {
    lastFocused_ = id;
}

void CVerifyPasswordDlg::OnBrowse() {
    CString chosen;
    // Cancelling the chooser leaves both the path and the edit as they were.
    if (!ChooseFile(&chosen, TRUE, kChooseTitleId, kInkmarkFilterId, "dmk", FALSE, nullptr) ||
        chosen.IsEmpty())
        return;
    path_ = chosen;
    SetDlgItemText(kFileEdit, path_);
}

void CVerifyPasswordDlg::OnLeavePassword() {
    UpdateData(TRUE);
}

void CVerifyPasswordDlg::OnLeaveFile() {
    UpdateData(TRUE);
    // In card mode the edit holds the prompt text, so the marker is stored instead of what the
    // edit contains.
    path_ = cardFlag_ ? CString(kCardPath) : fileText_;
}

void CVerifyPasswordDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}

// Records a failed step, but keeps an error that is already set, since that one came first and
// says more about the cause. It needs inkmark_, which OnOK checks before any step runs.
void CVerifyPasswordDlg::Fail(Attempt& attempt, int id, int focus) {
    CSecurityContext* context = inkmark_->GetContext();
    if (context->GetError() == 0)
        context->SetError(id);
    if (CWnd* control = GetDlgItem(focus))
        control->SetFocus();
    attempt.good = false;
}

void CVerifyPasswordDlg::CheckSecurity(Attempt& attempt) {
    CSecurityContext* context = inkmark_->GetContext();
    // An error left over from an earlier attempt would otherwise be taken for one raised by this
    // check.
    context->SetError(0);
    if (context->IsSecurityValid())
        return;
    if (context->GetError() == 0)
        context->SetError(kCantAccessCsp);
    // An unusable security context ends the log-in without a message and leaves its error set.
    // OnOK then raises failures_ from 2 to 3, which closes the dialog.
    attempt = {false, false, false, 0};
    failures_ = kLastAttempt;
}

// Reads the controls again, since pressing Enter can start OK while an edit still has the focus.
// If no path results, the file chooser is offered, except on the last attempt.
void CVerifyPasswordDlg::TakePath(Attempt& attempt) {
    UpdateData(TRUE);
    if (path_ != fileText_)
        path_ = cardFlag_ ? CString(kCardPath) : fileText_;
    if (!path_.IsEmpty())
        return;
    CSecurityContext* context = inkmark_->GetContext();
    if (context->GetError() == 0)
        context->SetError(kFileNotFound);
    attempt.good = false;
    if (failures_ >= kLastAttempt)
        return;
    OnBrowse();
    if (!path_.IsEmpty()) {
        // A file picked here repairs the failure, so the same OK carries on with the remaining
        // steps.
        context->SetError(0);
        attempt.good = true;
    }
}

void CVerifyPasswordDlg::ShowTokenMessage(Attempt& attempt, int id, UINT captionId) {
    CString text;
    // The result decides whether another try makes sense: TRUE puts the focus on the file edit,
    // FALSE makes this attempt the last.
    const BOOL retry = GetTokenMessage(id, text);
    MessageBoxByText(text, MB_ICONSTOP, TRUE, captionId);
    attempt.showMessage = false;
    attempt.good = false;
    if (retry)
        GetDlgItem(kFileEdit)->SetFocus();
    else
        failures_ = kLastAttempt;
}

// Tries the log-in and sorts out why it failed. The order of the tests matters: a broken chain or
// an absent private key is final, a failed token check shows its own message, and only when none
// of these applies is the log-in tried a second time.
void CVerifyPasswordDlg::LogIn(Attempt& attempt, const CString& password) {
    // An edit log-in without a text uses the password as the text to sign; the old buffer is wiped
    // as it is replaced.
    if (mode_ == LogInSetup::kEdit && signText_.empty())
        corvane::ReplaceWiped(signText_, corvane::ansiToWide(password.str()));
    if (inkmark_->Login(signText_, password, path_, &attempt.messageId, skipTokenCheck_, this))
        return;
    attempt.good = false;
    if (!inkmark_->IsChainValid()) {
        attempt.showMessage = false;
        failures_ = kLastAttempt;
    } else if (inkmark_->GetLastError() == kNoPrivateKeyHere) {
        // The attempt is final, but showMessage stays set, so OnOK still tells the user the
        // reason.
        failures_ = kLastAttempt;
    } else if (!inkmark_->GetTokenCheckResult()) {
        ShowTokenMessage(attempt, attempt.messageId, kMissingTokenCaption);
    } else if (inkmark_->Login(signText_, password, path_, &attempt.messageId, skipTokenCheck_, this)) {
        attempt.good = true;
    } else if (!inkmark_->GetTokenCheckResult()) {
        ShowTokenMessage(attempt, attempt.messageId, kStandardCaption);
    } else {
        Fail(attempt, kWrongInkmarkFile, kFileEdit);
    }
}

// Runs in edit mode after a successful log-in: loads the key from the path, checks the tokens
// unless that is switched off, and keeps the decrypted key for GetSignerPrivateKey.
void CVerifyPasswordDlg::TakePrivateKey(Attempt& attempt, const CString& password) {
    if (!inkmark_->LoadPrivateKey(path_))
        return Fail(attempt, kCantOpenFile, kFileEdit);
    if (!skipTokenCheck_ && !inkmark_->CheckTokens(password)) {
        GetDlgItem(kFileEdit)->SetFocus();
        attempt.good = false;
        return;
    }
    // The old copy goes before the new decryption, so a failure cannot leave the key of an earlier
    // attempt behind.
    FreeKeyCopy();
    BYTE* key = nullptr;
    DWORD length = 0;
    if (!inkmark_->GetSign()->DecryptPrivateKey(&key, &length, password))
        return Fail(attempt, kCantGetPrivateKey, kFileEdit);
    // The block is taken over, not copied; FreeKeyCopy later wipes and releases it.
    keyCopy_ = key;
    keyLength_ = int(length);
}

void CVerifyPasswordDlg::OnOK() {
    if (!inkmark_)
        return;
    Attempt attempt;
    CheckSecurity(attempt);
    if (attempt.good)
        TakePath(attempt);
    // For signing, the file is opened only if no key location is known yet or an error is pending;
    // otherwise the inkmark already open is used.
    if (attempt.good && mode_ == LogInSetup::kSign &&
        (inkmark_->GetKeyLocation().IsEmpty() || inkmark_->GetLastError() != 0) &&
        !inkmark_->Open(path_, TRUE, nullptr)) {
        GetDlgItem(kFileEdit)->SetFocus();
        attempt.good = false;
    }
    CString password;
    // A password that cannot be converted from the typed wide text is treated like a wrong one.
    if (attempt.good && (!GetPassword(&password) || !inkmark_->CheckPassword(password)))
        Fail(attempt, kPasswordInvalid, kPasswordEdit);
    if (attempt.good)
        LogIn(attempt, password);
    if (attempt.good && mode_ == LogInSetup::kEdit)
        TakePrivateKey(attempt, password);
    // Signing comes last and uses the text set for it. If the chain turns out to be invalid, the
    // attempt becomes the final one.
    if (attempt.good && mode_ == LogInSetup::kSign && !inkmark_->SignText(signText_, password, path_, this)) {
        if (!inkmark_->IsChainValid())
            failures_ = kLastAttempt;
        Fail(attempt, kWrongInkmarkFile, kFileEdit);
    }
    // Wiped before the success and failure paths part, so neither leaves the local copy in memory.
    WipeText(password);
    if (attempt.good)
        return EndDialog(IDOK);
    ++failures_;
    // The id reported by the log-in takes precedence over the inkmark's last error. It is read
    // before the error is cleared below.
    const int messageId = attempt.messageId ? attempt.messageId : inkmark_->GetLastError();
    if (attempt.showMessage && messageId)
        EngineMessageBox(UINT(messageId), this, MB_ICONSTOP);
    if (attempt.clearError)
        inkmark_->GetContext()->SetError(0);
    // Counting from 0, the first two failures leave the dialog open and the third makes 3 > 2 and
    // closes it. A step that set the count to 2 reaches 3 at once.
    if (failures_ > kLastAttempt)
        EndDialog(IDCANCEL);
}
