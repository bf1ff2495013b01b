// The engine's file dialog and the choosers built on it.
#include "corvane/engine/file_choosers.h"

#include "context/task_secret.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"

#include <memory>
#include <string>

using namespace corvane::engine;

namespace {

constexpr UINT kHelpTopic = 12330;
constexpr DWORD kAllowMultiSelect = 0x200;

// Sets `id` as the context's error and shows it with the stop icon.
BOOL Refuse(CSecurityContext& context, int id) {
    // The TRUE returned is OnFileNameOK's answer for "name refused", which keeps the file dialog
    // open so that the user can pick another file. It does not mean success.
    context.SetError(id);
    EngineMessageBox(UINT(id), nullptr, MB_ICONSTOP);
    return TRUE;
}

} // namespace

CCryptFileDlg::CCryptFileDlg(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                             const char* filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExt, fileName, flags | OFN_SHOWHELP, filter, parent) {
    m_nIDHelp = kHelpTopic;
}

// MFC calls this when the user confirms a name: FALSE lets the dialog close, nonzero keeps it
// open. With checkFile set, a file passes only if LoadIssuerKeyAndCertificate proves its key
// against the registered certificate.
BOOL CCryptFileDlg::OnFileNameOK() {
    if (!checkFile)
        return FALSE;
    // A context made here lives until this method returns. With the caller's context, the error of
    // a refusal stays readable after the dialog; LoadIssuerCredentials clears it before its next
    // load.
    std::unique_ptr<CSecurityContext> own;
    CSecurityContext* context = securityContext;
    if (!context) {
        own = std::make_unique<CSecurityContext>();
        context = own.get();
    }
    if (!context->IsSecurityValid()) {
        // The more exact kCantCreateSecurity is kept when it is already set; any other state
        // becomes kCantAccessCsp.
        if (context->GetError() != int(ids::kCantCreateSecurity))
            context->SetError(int(ids::kCantAccessCsp));
        return Refuse(*context, context->GetError());
    }
    // The list is scratch space for the proof and is released below whatever the answer, so
    // nothing loaded here reaches the caller.
    IEnumCertificate* list = nullptr;
    if (FAILED(CreateCertificateList(&list)))
        return Refuse(*context, int(ids::kCantCreateCertificateList));
    const CString path(GetPathName());
    ISecurity* security = nullptr;
    context->GetSecurity(&security);
    CString id;
    BYTE* key = nullptr;
    DWORD keyLength = 0;
    const BOOL proved =
        !path.IsEmpty() && LoadIssuerKeyAndCertificate(path, list, security, &id, &key, &keyLength);
    // The key is freed before the answer is looked at, because the load can hand out a key and
    // still fail at a later step, such as a missing registered certificate.
    FreeTaskSecret(key, keyLength);
    list->Release();
    if (!proved)
        return Refuse(*context, int(path.IsEmpty() ? ids::kInkmarkFileNotFound : ids::kCantGetPrivateKey));
    return FALSE;
}

// The path serves both ways: its value on entry is the name the dialog proposes, and it is
// replaced only after OK, so a cancel leaves it as it was. The check and the context are passed to
// the dialog, which uses them in OnFileNameOK.
BOOL ChooseFile(CString* path, BOOL open, UINT titleId, UINT filterId, CString defaultExtension, BOOL check,
                CSecurityContext* ctx) {
    if (!path)
        return FALSE;
    // The dialog structure keeps only a pointer to the title, so this string must outlive DoModal.
    const std::string title = LoadEngineString(titleId);
    const std::string filter = LoadEngineString(filterId);
    CCryptFileDlg dialog(open, defaultExtension, *path,
                         OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | kAllowMultiSelect, filter.c_str(), nullptr);
    dialog.SetCheckFile(check);
    dialog.SetSecuritySession(ctx);
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *path = CString(dialog.GetPathName());
    return TRUE;
}

BOOL ChooseInkmarkFile(CString* path, BOOL open) {
    return ChooseFile(path, open, open ? ids::kOpenInkmarkTitle : ids::kSaveInkmarkTitle, ids::kInkmarkFilter,
                      "dmk", FALSE, nullptr);
}

// When opening with the check, TRUE means that the file has already passed the proof in
// OnFileNameOK, because a refused file keeps the dialog open. Without the check, TRUE only says
// that a name was chosen.
BOOL ChoosePrivateKeyFile(CString* path, BOOL open, BOOL check, CSecurityContext* ctx) {
    // Saving never checks; the dialog makes its own context when it must check without one.
    return ChooseFile(path, open, open ? ids::kOpenPrivateKeyTitle : ids::kSavePrivateKeyTitle,
                      ids::kPrivateKeyFilter, "prk", open && check, open ? ctx : nullptr);
}

BOOL ChooseCertificateFile(CString* path, BOOL open) {
    return ChooseFile(path, open, open ? ids::kOpenCertificateTitle : ids::kSaveCertificateTitle,
                      ids::kCertificateFilter, "crf", FALSE, nullptr);
}

BOOL ChooseTextFile(CString* path, BOOL open) {
    return ChooseFile(path, open, open ? ids::kOpenTextTitle : ids::kSaveTextTitle, ids::kTextFilter, "txt",
                      FALSE, nullptr);
}

BOOL ChooseX509File(CString* path) {
    return ChooseFile(path, TRUE, ids::kOpenCertificateTitle, ids::kX509Filter, "p7c", FALSE, nullptr);
}
