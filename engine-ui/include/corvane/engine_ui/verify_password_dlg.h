// CVerifyPasswordDlg: the "Signer's Log-in" dialog (template 13200), in which a signer types the inkmark's
// password and names the inkmark file. The engine sets it up (mode 2 signs the sign text on OK) and runs it
// modally; the password is read back as typed and enters the engine only through PasswordFromWide.
#pragma once

#include "corvane/ui/dialog.h"

#include <string>

class CCryptData;

class CVerifyPasswordDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 13200;
    // Controls.
    static constexpr int kPasswordEdit = 10140;
    static constexpr int kBrowseButton = 10091;
    static constexpr int kFileEdit = 10300;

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
    // The inkmark file, as typed into the file edit at the last exchange.
    CString GetPathName() const { return path_; }
    // The password as typed at the last exchange; 0 for one holding a character the ANSI code page lacks.
    BOOL GetPassword(CString* password) const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int mode_ = 0;
    CString path_;
    std::u16string typedPassword_;
    std::u16string signText_;
    CCryptData* inkmark_ = nullptr;
    BOOL skipTokenCheck_ = FALSE;
};
