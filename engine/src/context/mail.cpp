// Mail hand-off through Simple MAPI's send call.
#include "context/mail.h"

#include "corvane/devices/simple_mapi.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/wnd.h"

#include <string>

using namespace corvane::engine;

namespace {

constexpr const char* kAdministrationKey = "Administration";
constexpr const char* kRequestAddressValue = "Request Address";
constexpr const char* kNoteToAdministration = "Please Send this attachment to ";
constexpr ULONG kNoPosition = 0xFFFFFFFF;

// Keeps the parent disabled, with the mouse captured, while the composer is up; then gives it back the
// focus.
class ParentHeldDuringMail {
public:
    explicit ParentHeldDuringMail(CWnd* parent) : parent_(parent) {
        if (!parent_)
            return;
        parent_->SetCapture();
        parent_->EnableWindow(FALSE);
    }
    ~ParentHeldDuringMail() {
        if (!parent_)
            return;
        CWnd::ReleaseCapture();
        // A disabled window cannot take the focus, so enabling comes before SetFocus.
        parent_->EnableWindow(TRUE);
        parent_->SetFocus();
    }
    ParentHeldDuringMail(const ParentHeldDuringMail&) = delete;
    ParentHeldDuringMail& operator=(const ParentHeldDuringMail&) = delete;

private:
    CWnd* parent_;
};

} // namespace

BOOL GetRequestAddress(CString* address) {
    return ReadProductString(address, kAdministrationKey, kRequestAddressValue) && !address->IsEmpty();
}

// The MAPI structs point into the local strings, so those must live and stay unchanged until send
// has returned.
BOOL MailFile(CString path, CSecurityContext* ctx, CString subject, BOOL toAdministration, CWnd* parent) {
    const corvane::devices::MapiSendMailProc send = corvane::devices::FindMapiSendMail();
    if (!send)
        return FALSE;
    // Copies, because the MAPI fields take pointers to writable text.
    std::string pathText = path.str();
    std::string subjectText = subject.str();
    MapiFileDesc attachment;
    // Tells the composer that the attachment has no place within the note text.
    attachment.nPosition = kNoPosition;
    attachment.lpszPathName = pathText.data();
    MapiMessage message;
    message.lpszSubject = subjectText.data();
    message.nFileCount = 1;
    message.lpFiles = &attachment;

    CString address;
    // Declared outside the branch below, because the message keeps pointers into them after it.
    std::string name, smtpAddress, note;
    MapiRecipDesc recipient;
    // Without a stored address the message still goes to the composer, only with no recipient or
    // note set here.
    if (toAdministration && GetRequestAddress(&address)) {
        name = address.str();
        // MAPI addresses carry their type as a prefix; the display name stays bare.
        smtpAddress = "SMTP:" + name;
        note = kNoteToAdministration + name + " ";
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = name.data();
        recipient.lpszAddress = smtpAddress.data();
        message.nRecipCount = 1;
        message.lpRecips = &recipient;
        message.lpszNoteText = note.data();
    }

    ULONG result;
    {
        // The inner scope ends the hold, so the parent is enabled again before the result is
        // examined.
        ParentHeldDuringMail held(parent);
        result = send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    }
    if (result == SUCCESS_SUCCESS)
        return TRUE;
    if (ctx) {
        // A failed login is reported as a cancel, like the user's own abort; other failures give
        // kMailProblem.
        const bool cancelled = result == MAPI_E_USER_ABORT || result == MAPI_E_LOGIN_FAILURE;
        ctx->SetError(int(cancelled ? ids::kDialogCanceled : ids::kMailProblem));
    }
    return FALSE;
}
