// CVerifyPasswordDlg: the "Signer's Log-in" dialog (template 13200), in which a signer types the inkmark's
// password and names the inkmark file (or "PCSC", the smart card that holds the key). Its OK does the
// whole log-in against the inkmark: opens the file when needed, checks the password, logs in (chain and
// token bindings), then by mode deciphers the private key for editing (1) or signs the sign text (2). Three
// attempts are given. The password edit takes only characters of the ANSI code page, and the password
// enters the engine only through PasswordFromWide; the typed password and the key copy are wiped before
// they are freed.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/ui/keyboard_layout_guard.h"

#include <string>

class CCryptData;

class CVerifyPasswordDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 13200;
    // Controls.
    static constexpr int kPasswordEdit = 10140;
    static constexpr int kBrowseButton = 10091;
    static constexpr int kFileEdit = 10300;
    // The refocus timer: every 100 ms the dialog takes the focus, eleven times.
    static constexpr UINT_PTR kRefocusTimer = 1;
    static constexpr int kRefocusTicks = 11;

    explicit CVerifyPasswordDlg(CWnd* parent);
    ~CVerifyPasswordDlg() override;

    void SetCryptData(CCryptData* inkmark) { inkmark_ = inkmark; }
    void SetPathName(const CString& path) { path_ = path; }
    void SetSignText(std::u16string_view text) { signText_ = text; }
    void SetMode(int mode) { mode_ = mode; }
    void SetSkipTokenCheck(BOOL skip) { skipTokenCheck_ = skip; }

    CCryptData* GetCryptData() const { return inkmark_; }
    int GetMode() const { return mode_; }
    BOOL GetSkipTokenCheck() const { return skipTokenCheck_; }
    const std::u16string& GetSignText() const { return signText_; }
    // The inkmark file (or "PCSC") of the last exchange.
    CString GetPathName() const { return path_; }
    // The password as typed at the last exchange; 0 for one holding a character the ANSI code page lacks.
    BOOL GetPassword(CString* password) const;
    // After a mode-1 log-in: a copy of the deciphered private key in new task memory (a non-null *out is
    // freed first); 0 with *length 0 when there is none.
    BOOL GetSignerPrivateKey(BYTE** out, int* length) const;
    // The message of a failed token check with id `id`, told by the inkmark's token types; TRUE when
    // another token may still be presented.
    BOOL GetTokenMessage(int id, CString& out) const;
    int GetFailureCount() const { return failures_; }
    int GetTickCount() const { return ticks_; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnTimer(UINT_PTR id) override;

protected:
    void OnControlFocus(int id) override;

private:
    struct Attempt;
    void OnBrowse();
    void OnLeavePassword();
    void OnLeaveFile();
    void OnHelpButton();
    // The log-in's steps; each leaves the attempt good or not.
    void CheckSecurity(Attempt& attempt);
    void TakePath(Attempt& attempt);
    void LogIn(Attempt& attempt, const CString& password);
    void ShowTokenMessage(Attempt& attempt, int id, UINT captionId);
    void TakePrivateKey(Attempt& attempt, const CString& password);
    void Fail(Attempt& attempt, int id, int focus);
    void FreeKeyCopy();

    int mode_ = 0;
    CString path_;
    std::u16string typedPassword_;
    CString fileText_;
    CKeyboardLayoutGuard layoutGuard_;
    std::u16string signText_;
    CCryptData* inkmark_ = nullptr;
    BYTE* keyCopy_ = nullptr;
    int keyLength_ = 0;
    int failures_ = 0;
    BOOL cardFlag_ = FALSE;
    BOOL skipTokenCheck_ = FALSE;
    int ticks_ = 0;
    int lastFocused_ = kPasswordEdit;
};
