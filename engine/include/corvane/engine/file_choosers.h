// The engine's file choosers and its file dialog. When asked to check, the dialog accepts a chosen name
// only once the file has proved to be a usable private-key file of the registered issuer; a refused name
// keeps the dialog open with a message.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/common_dialogs.h"

class CSecurityContext;

class CCryptFileDlg : public CFileDialog {
public:
    CCryptFileDlg(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                  const char* filter, CWnd* parent);
    void SetCheckFile(BOOL check) { checkFile = check; }
    void SetSecuritySession(CSecurityContext* context) { securityContext = context; }

protected:
    BOOL OnFileNameOK() override;

private:
    BOOL checkFile = FALSE;
    CSecurityContext* securityContext = nullptr;
};

// 1 with *path the chosen file; 0 (and *path unchanged) when cancelled.
BOOL ChooseFile(CString* path, BOOL open, UINT titleId, UINT filterId, CString defaultExtension, BOOL check,
                CSecurityContext* ctx);
BOOL ChooseInkmarkFile(CString* path, BOOL open);
// Opening with `check` proves the key file, with a temporary context when none is given.
BOOL ChoosePrivateKeyFile(CString* path, BOOL open, BOOL check, CSecurityContext* ctx);
BOOL ChooseCertificateFile(CString* path, BOOL open);
BOOL ChooseTextFile(CString* path, BOOL open);
BOOL ChooseX509File(CString* path);
