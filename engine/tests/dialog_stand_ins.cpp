/*
 * Lets tests answer the engine's certificate dialogs from a script instead of a person. A
 * StandInDialogs object takes over as the engine's dialog provider for its lifetime; each modal
 * Run call records what the engine asked, builds a local dialog and turns the way it ended into
 * the engine's answer. The dialogs hold just enough logic to enable buttons, reject a failed step
 * by staying open, and fill a result. That result is read from the dialog object after DoModal
 * returns, so it doesn't depend on the window still existing.
 */
#include "dialog_stand_ins.h"

#include "corvane/engine/cert_fields.h"
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/security_context.h"
#include "corvane/engine/settings.h"
#include "corvane/engine/system_certificate.h"
#include "corvane/testing/definitions_stand_in.h"
#include "corvane/ui/dialog.h"

#include <ctime>

namespace corvane::engine::testing {

namespace {

// Scripts click controls by number, as the edit-properties test does with 10039, so changing a
// value here breaks scripts without a compile error.
constexpr int kStateMessage = 1040;
constexpr int kTrustAlways = 10038;
constexpr int kTrustOnce = 10039;
constexpr int kShownDisplayName = 10910;

constexpr int kCreate = 10148;
constexpr int kPrivateKey = 10152;
constexpr int kImportCertificate = 3;

constexpr int kDisplayName = 10030;
constexpr int kOwnerName = 10036;
constexpr int kEMail = 10034;
constexpr int kOrganization = 10035;
constexpr int kTitle = 10012;
constexpr int kSendByMail = 10511;

// The answers are 0 for no trust, 1 for always and 2 for this time only, not the usual IDOK and
// IDCANCEL.
class CertStateStandIn : public CDialog {
public:
    CertStateStandIn(int state, ICertificate* certificate, CWnd* parent)
        : CDialog(
              DialogTemplate{
                  13700,
                  "Certificate state message",
                  260,
                  120,
                  {
                      {kStateMessage, ControlKind::Edit, "", 7, 7, 246, 20, ES_READONLY},
                      {kShownDisplayName, ControlKind::Edit, "", 7, 30, 246, 14, ES_READONLY},
                      {kTrustAlways, ControlKind::PushButton, "To trust always", 7, 100, 80, 14},
                      {kTrustOnce, ControlKind::PushButton, "To trust only this time", 90, 100, 90, 14},
                      {IDCANCEL, ControlKind::PushButton, "No trust", 183, 100, 70, 14},
                  }},
              parent),
          state_(state), certificate_(certificate) {
        MapControl(kTrustAlways, BN_CLICKED, &CertStateStandIn::OnTrustAlways);
        MapControl(kTrustOnce, BN_CLICKED, &CertStateStandIn::OnTrustOnce);
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Indexed by state, so the order matters: state 3, for example, shows the "unknown"
        // question.
        static const char* const kMessages[] = {
            "The certificate is invalid", "The certificate is expired",
            "The issuer was not found. Unable to verify certificate list.",
            "The certificate is unknown. Do you trust to this certificate ?",
            "The registries database is corrupted. Do you trust to certificate list?"};
        // A state outside 0 to 4 leaves the message blank, but the button rules below still apply
        // to it: -1 is handled like 0 to 2.
        if (state_ >= 0 && state_ <= 4)
            SetDlgItemText(kStateMessage, kMessages[state_]);
        CString name;
        // Without a readable display name the field stays empty and the dialog still runs.
        if (GetCertFieldString(certificate_, "Display name", &name))
            SetDlgItemText(kShownDisplayName, name);
        // States 0 to 2 offer no way to trust, so the only button left enabled just closes. State
        // 3 keeps all three choices, and state 4 allows trust for this time only.
        if (state_ <= 2) {
            GetDlgItem(kTrustAlways)->EnableWindow(FALSE);
            GetDlgItem(kTrustOnce)->EnableWindow(FALSE);
            SetDlgItemText(IDCANCEL, "Cancel");
        } else if (state_ == 4) {
            GetDlgItem(kTrustAlways)->EnableWindow(FALSE);
        }
        return TRUE;
    }
    void OnTrustAlways() { EndDialog(1); }
    void OnTrustOnce() { EndDialog(2); }
    // Needed because IDCANCEL is 2, the same number as the answer for trusting once; ending with
    // it would turn a refusal into trust.
    void OnCancel() override { EndDialog(0); }

private:
    int state_;
    // No reference is taken here, so the caller must keep the certificate alive until DoModal
    // returns.
    ICertificate* certificate_;
};

// Creating an issuer or choosing a key ends with IDOK, so the engine can't tell either from a
// plain Continue.
class CannotSaveStandIn : public CDialog {
public:
    CannotSaveStandIn(CSecurityContext* context, CWnd* parent)
        : CDialog(DialogTemplate{0,
                                 "Cannot save Inkmark",
                                 300,
                                 100,
                                 {
                                     {kCreate, ControlKind::PushButton, "C&reate", 7, 80, 50, 14},
                                     {kPrivateKey, ControlKind::PushButton, "Private &Key", 60, 80, 50, 14},
                                     {IDOK, ControlKind::PushButton, "&Continue", 113, 80, 50, 14},
                                     {kImportCertificate, ControlKind::PushButton, "&Import certificate", 166,
                                      80, 70, 14},
                                     {IDCANCEL, ControlKind::PushButton, "&Exit", 239, 80, 50, 14},
                                 }},
                  parent),
          context_(context) {
        MapControl(kCreate, BN_CLICKED, &CannotSaveStandIn::OnCreateIssuer);
        MapControl(kPrivateKey, BN_CLICKED, &CannotSaveStandIn::OnPrivateKey);
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // A null context counts as invalid security: the three remedies are disabled, while
        // Continue and Exit stay available.
        const BOOL ways = context_ && context_->IsSecurityValid();
        for (int id : {kCreate, kPrivateKey, kImportCertificate})
            GetDlgItem(id)->EnableWindow(ways);
        return TRUE;
    }
    void OnCreateIssuer() {
        // A failed creation leaves the dialog open, so another button can still be tried.
        if (CreateIssuerCertificate(TRUE, FALSE, nullptr))
            EndDialog(IDOK);
    }
    void OnPrivateKey() {
        CString path;
        // The current key path is loaded first, so the chooser starts from it. The new path is
        // stored only if the choice succeeds, and the dialog closes only if storing succeeds too.
        GetIssuerPrivateKeyPath(&path);
        if (ChoosePrivateKeyFile(&path, TRUE, TRUE, context_) && SetIssuerPrivateKeyPath(path))
            EndDialog(IDOK);
    }

private:
    CSecurityContext* context_;
};

// Everything needed from the setup is taken during construction; only the day is kept, for the
// dates and the id.
class CertSheetStandIn : public CDialog {
public:
    CertSheetStandIn(const CertSheetSetup& setup)
        : CDialog(
              DialogTemplate{setup.captionId,
                             LoadEngineString(setup.captionId),
                             300,
                             200,
                             {
                                 {kDisplayName, ControlKind::Edit, "", 7, 7, 200, 14, WS_TABSTOP},
                                 {kOwnerName, ControlKind::Edit, "", 7, 24, 200, 14, WS_TABSTOP},
                                 {kEMail, ControlKind::Edit, "", 7, 41, 200, 14, WS_TABSTOP},
                                 {kOrganization, ControlKind::Edit, "", 7, 58, 200, 14, WS_TABSTOP},
                                 {kTitle, ControlKind::Edit, "", 7, 75, 200, 14, WS_TABSTOP},
                                 {IDOK, ControlKind::DefPushButton, "Save", 7, 180, 50, 14},
                                 {IDCANCEL, ControlKind::PushButton, "Cancel", 60, 180, 50, 14},
                                 {kSendByMail, ControlKind::PushButton, "Send by E-Mail", 113, 180, 70, 14},
                             }},
              setup.parent),
          today_(setup.today) {
        MapControl(kSendByMail, BN_CLICKED, &CertSheetStandIn::OnSendByMail);
    }

    void OnOK() override {
        if (Save())
            EndDialog(IDOK);
    }
    void OnSendByMail() {
        // Set before Save, which reads it to decide where the request path comes from. It is
        // cleared again on failure, so that a later click on the Save button isn't treated as a
        // mail request.
        result.mailRequested = TRUE;
        if (Save())
            EndDialog(IDOK);
        else
            result.mailRequested = FALSE;
    }

    CertSheetResult result;

private:
    // The sheet's save: the request file's path, then the page's values.
    bool Save() {
        // The fields are read before the path is settled because a mailed request's path is made
        // from the owner name. A false return may leave these values changed, but accepted is not
        // set.
        CCertInfo& info = result.info;
        GetDlgItemText(kDisplayName, info.displayName);
        GetDlgItemText(kOwnerName, info.ownerName);
        GetDlgItemText(kEMail, info.eMail);
        GetDlgItemText(kOrganization, info.organization);
        GetDlgItemText(kTitle, info.title);
        if (result.mailRequested && !MakeMailedRequestPath(info.ownerName, &result.crfPath))
            return false;
        // Asks for a file only when there is no path yet, so a path made for mailing skips the
        // chooser.
        if (result.crfPath.IsEmpty() && !ChooseCertificateFile(&result.crfPath, FALSE))
            return false;
        info.certificateRole = "Issuer's Corvane certificate";
        corvane::testing::NewCertificateDates(today_, info);
        // The id depends only on the setup's time: 1700000000 gives "Corvane creator1700000000",
        // and two sheets with the same time get the same id.
        result.certificateId.Format("Corvane creator%ld", long(today_.GetTime()));
        result.accepted = TRUE;
        return true;
    }

    CTime today_;
};

} // namespace

// Keeps the provider that was active before, so nested objects must be destroyed in reverse order
// for each to restore the right one.
StandInDialogs::StandInDialogs() : previous_(SetEngineDialogs(this)) {}

StandInDialogs::~StandInDialogs() {
    SetEngineDialogs(previous_);
}

int StandInDialogs::RunCertificateState(CWnd* parent, int state, ICertificate* certificate) {
    // Recorded before the dialog runs, so the entry is there even while a script is still handling
    // it.
    certificateStates.push_back(state);
    CertStateStandIn dialog(state, certificate, parent);
    return int(dialog.DoModal());
}

INT_PTR StandInDialogs::RunCannotSave(CWnd* parent, CSecurityContext* context) {
    // Notes only whether a context was given, so the record holds no pointer that could outlive
    // it.
    cannotSaveWithContext.push_back(context != nullptr);
    CannotSaveStandIn dialog(context, parent);
    return dialog.DoModal();
}

CertSheetResult StandInDialogs::RunCertSheet(const CertSheetSetup& setup) {
    sheetSetups.push_back(setup);
    CertSheetStandIn sheet(setup);
    // Any ending but IDOK returns an empty result, dropping whatever a failed save had already
    // filled in.
    if (sheet.DoModal() != IDOK)
        return {};
    // Applied only after a successful save, letting a test fix the id rather than depend on the
    // time.
    if (certificateId)
        sheet.result.certificateId = *certificateId;
    return sheet.result;
}

std::unique_ptr<IDefinitions> StandInDialogs::NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) {
    return corvane::testing::NewDefinitionsStandIn(captionId, parent, firstPage);
}

} // namespace corvane::engine::testing
