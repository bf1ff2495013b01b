/*
 * Runs the property page with the signer's name, the description, the notes, the event history and
 * the verification results of an inkmark. The three texts live in members: they are set from
 * outside, copied into the controls when the page is created, and copied back when an edit loses
 * the focus. The first real change on an unlocked page sets the modification time and marks the
 * owning data object as modified. Events and verification results are read from that owner,
 * reached through the definitions sheet; the page copes with either being absent. The mode and the
 * unlocked state together decide which edits accept typing.
 */
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/sign_events.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/definitions.h"
#include "corvane/ui/control_colors.h"

namespace ids = corvane::engine::ids;

namespace {

constexpr UINT kTabIcon = 10249;
constexpr UINT kTabPopup = 18006;
constexpr COLORREF kWarningRed = RGB(255, 0, 0);
constexpr COLORREF kWarningGrey = 0xC0C0C0;
constexpr const char* kNotApplicable = "N/A";
constexpr const char* kResultsCaption = "Verification Results";

DialogTemplate userTemplate() {
    const DWORD text = WS_TABSTOP | ES_MULTILINE | WS_VSCROLL;
    return DialogTemplate{
        CUserPage::kTemplateId,
        "Primary",
        252,
        218,
        {
            {10131, ControlKind::Static, "&Signer name", 7, 8, 60, 8},
            {CUserPage::kSignerNameEdit, ControlKind::Edit, "", 70, 6, 175, 12, WS_TABSTOP | ES_AUTOHSCROLL},
            {IDC_STATIC, ControlKind::Static, "&Inkmark description", 7, 22, 100, 8},
            {CUserPage::kDescriptionEdit, ControlKind::Edit, "", 7, 32, 238, 22, text},
            {IDC_STATIC, ControlKind::GroupBox, "&Events", 7, 57, 238, 58},
            {CUserPage::kEventsList, ControlKind::ListView, "", 12, 67, 228, 44, WS_TABSTOP},
            {IDC_STATIC, ControlKind::GroupBox, "Signer's &Notes", 7, 117, 238, 36},
            {CUserPage::kNotesEdit, ControlKind::Edit, "", 12, 127, 228, 22, text},
            {CUserPage::kResultsGroup, ControlKind::GroupBox, kResultsCaption, 7, 155, 238, 60},
            {IDC_STATIC, ControlKind::Static, "Contents altered after the item was signed :", 12, 165, 154,
             8},
            {CUserPage::kAlteredAnswer, ControlKind::Static, "", 168, 165, 72, 8},
            {IDC_STATIC, ControlKind::Static, "Inkmark expired :", 12, 175, 154, 8},
            {CUserPage::kExpiredAnswer, ControlKind::Static, "", 168, 175, 72, 8},
            {IDC_STATIC, ControlKind::Static, "Document Name :", 12, 185, 65, 8},
            {CUserPage::kDocumentName, ControlKind::Static, "", 79, 185, 161, 8},
            {CUserPage::kIssuerWarning, ControlKind::Static, "", 12, 195, 228, 18},
        }};
}

// The title is a string id and the width is in pixels.
struct Column {
    UINT title;
    int width;
};
// FillEvents writes the cells by position, so a column moved here needs the same move in the code
// that fills the rows.
constexpr Column kEventColumns[] = {{ids::kEventDateColumn, 100},
                                    {ids::kEventActionColumn, 70},
                                    {ids::kEventUserColumn, 90},
                                    {ids::kEventComputerColumn, 90},
                                    {ids::kEventTokenColumn, 350}};

} // namespace

CUserPage::CUserPage()
    : CDefinitionsPage(userTemplate(), kTabIcon, kTabPopup, kSignerNameEdit,
                       {kSignerNameEdit, kDescriptionEdit, kNotesEdit}) {
    m_help.silent = {kAlteredAnswer, kExpiredAnswer, kDocumentName, 10131};
    // Typed text reaches the members only through these focus handlers; until an edit loses the
    // focus, its member still holds the former text.
    MapControl(kSignerNameEdit, EN_KILLFOCUS, &CUserPage::OnLeaveSignerName);
    MapControl(kDescriptionEdit, EN_KILLFOCUS, &CUserPage::OnLeaveDescription);
    MapControl(kNotesEdit, EN_KILLFOCUS, &CUserPage::OnLeaveNotes);
    MapNotify(kEventsList, NM_SETFOCUS, &CUserPage::OnListFocus);
}

// The time given here, not the clock at the moment of editing, is what OnModified later records as
// the modification time.
void CUserPage::SetModeAndTime(int mode, CTime now) {
    mode_ = mode;
    now_ = now;
}

// Only stores the values and touches no control, so it has to run before the page is created for
// OnInitDialog to show them.
void CUserPage::SetUserData(int mode, CTime now, CTime created, CTime modified, const CString& signerName,
                            const CString& description, const CString& notes) {
    SetModeAndTime(mode, now);
    created_ = created;
    modified_ = modified;
    signerName_ = signerName;
    description_ = description;
    notes_ = notes;
}

BOOL CUserPage::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    // A duplicated inkmark brings its signer's texts into a new one, so they are shown in every mode.
    SetDlgItemText(kSignerNameEdit, signerName_);
    SetDlgItemText(kDescriptionEdit, description_);
    SetDlgItemText(kNotesEdit, notes_);
    CCryptData* owner = GetDefinitions() ? GetDefinitions()->GetOwner() : nullptr;
    // The comparison depends on the order of the mode constants: kDefinitionsDocument and the
    // modes after it show the document's name, the lower ones show "N/A".
    if (mode_ >= kDefinitionsDocument && owner)
        SetDlgItemText(kDocumentName, owner->GetMonikerName());
    else
        SetDlgItemText(kDocumentName, kNotApplicable);
    // A new inkmark starts unlocked and ready to pass its signer name to the certificate page.
    // This must come before EnableControls, which reads unlocked_.
    if (mode_ == kDefinitionsNew) {
        unlocked_ = TRUE;
        nameToCertificate_ = TRUE;
    }
    if (!verificationText_.IsEmpty())
        SetDlgItemText(kResultsGroup, (std::string(kResultsCaption) + verificationText_.str()).c_str());
    FillEvents();
    RefreshVerification();
    EnableControls();
    return TRUE;
}

// Inserts the columns and then one row for each event of the owner. Without a sheet, owner or
// event list, the headings still appear above an empty list. A second call would insert the
// columns again, so it belongs to the page's initialisation.
void CUserPage::FillEvents() {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(kEventsList));
    for (int i = 0; i < int(std::size(kEventColumns)); ++i)
        list->InsertColumn(i, LoadEngineString(kEventColumns[i].title), LVCFMT_LEFT, kEventColumns[i].width);
    CDefinitions* sheet = GetDefinitions();
    CSignEventList* events = sheet && sheet->GetOwner() ? sheet->GetOwner()->GetEventList() : nullptr;
    if (!events)
        return;
    int row = 0;
    for (BOOL more = events->MoveFirst(); more; more = events->MoveNext(), ++row) {
        const CSignEvent* event = events->GetCurrent();
        list->InsertItem(row, event->GetDateText());
        list->SetItemText(row, 1, event->GetActionText());
        list->SetItemText(row, 2, event->GetUserName());
        list->SetItemText(row, 3, event->GetComputerName());
        list->SetItemText(row, 4, event->GetTokenText());
    }
    if (list->GetItemCount() > 0)
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Derives the two answers from the owner's state. Before verification only expiry is answered,
// from the certificate's time. After a failed verification with a certificate still in time, the
// page shows altered "Yes" and expired "No". A new inkmark or a missing owner gives "N/A" for
// both.
void CUserPage::RefreshVerification() {
    CDefinitions* sheet = GetDefinitions();
    CCryptData* owner = sheet ? sheet->GetOwner() : nullptr;
    const char* altered = kNotApplicable;
    const char* expired = kNotApplicable;
    if (mode_ != kDefinitionsNew && owner) {
        const char* byTime = owner->IsCertificateInTime() ? "No" : "Yes";
        if (!owner->IsVerificationDone()) {
            expired = byTime;
        } else if (owner->IsVerified()) {
            // A successful verification answers "No" to both questions, whatever the time check
            // said.
            altered = expired = "No";
        } else {
            altered = "Yes";
            expired = byTime;
        }
    }
    SetDlgItemText(kAlteredAnswer, altered);
    SetDlgItemText(kExpiredAnswer, expired);
    ShowIssuerWarning();
}

void CUserPage::ShowIssuerWarning() {
    CDefinitions* sheet = GetDefinitions();
    CCryptData* owner = sheet ? sheet->GetOwner() : nullptr;
    ICertificate* issuer = nullptr;
    // The order of the tests matters: the owner is checked before it is used, and the issuer is
    // examined only after the call has delivered one. An owner with an X.509 certificate list gets
    // no warning.
    const bool warn = owner && !owner->IsX509CertList() && owner->GetIssuerCertificate(&issuer) && issuer &&
                      !IsCertificateSigned(issuer);
    CWnd* warning = GetDlgItem(kIssuerWarning);
    // The text is also written when there is nothing to warn about, which removes a warning left
    // from an earlier call.
    warning->SetWindowText(warn ? LoadEngineString(ids::kIssuerNotReceived) : "");
    if (!warn)
        return;
    ShowWarningText(warning, kWarningRed);
    SetControlBackground(warning, kWarningGrey);
}

// Name and description can be edited in the new and owner modes, the notes only in the document
// mode, and nothing while the page is locked. So an unlocked page in kDefinitionsDocument mode
// opens the notes and keeps the other two read-only.
void CUserPage::EnableControls() {
    const BOOL owner = unlocked_ && (mode_ == kDefinitionsNew || mode_ == kDefinitionsOwner);
    SetReadOnly(kSignerNameEdit, !owner);
    SetReadOnly(kDescriptionEdit, !owner);
    SetReadOnly(kNotesEdit, !(unlocked_ && mode_ == kDefinitionsDocument));
}

void CUserPage::SetText(int id, CString* value, const CString& text) {
    *value = text;
    // Before the page has a window only the member is set; OnInitDialog shows it later.
    if (IsCreated())
        SetDlgItemText(id, text);
}

void CUserPage::OnLeaveEdit(int id) {
    // An id other than the two named here is treated as the notes edit.
    CString* value = id == kSignerNameEdit ? &signerName_ : id == kDescriptionEdit ? &description_ : &notes_;
    CString typed;
    GetDlgItemText(id, typed);
    // Comparing first means that merely tabbing through a field does not mark the inkmark as
    // modified.
    if (typed != *value) {
        *value = typed;
        OnModified();
    }
    // The first signer name typed into a new inkmark also names its certificate.
    if (id == kSignerNameEdit && nameToCertificate_ && !signerName_.IsEmpty()) {
        // The flag is cleared so that later changes of the name leave the certificate page alone.
        // An empty name does not get this far, so the flag then waits for the next name.
        nameToCertificate_ = FALSE;
        if (CDefinitions* sheet = GetDefinitions())
            sheet->certPage.SetDefaultNames(signerName_);
    }
}

void CUserPage::OnModified() {
    // Only the first change counts: later ones leave the time and the owner alone, and a locked
    // page reports nothing.
    if (!unlocked_ || pageModified_)
        return;
    pageModified_ = TRUE;
    modified_ = now_;
    CDefinitions* sheet = GetDefinitions();
    if (sheet && sheet->GetOwner())
        sheet->GetOwner()->SetModified();
}

void CUserPage::OnControlFocus(int id) {
    CDefinitionsPage::OnControlFocus(id);
    // Text given the focus is not selected, so a stray key cannot replace it.
    if (id == kDescriptionEdit || id == kNotesEdit)
        static_cast<CEdit*>(GetDlgItem(id))->SetSel(-1, 0);
}

// A list view announces its focus by a notification rather than a command, so its hint needs a
// handler of its own.
void CUserPage::OnListFocus(NMHDR*, LRESULT*) {
    if (CDefinitions* sheet = GetDefinitions())
        sheet->Hints().Hint(this, kEventsList, kEventsList);
}

BOOL CUserPage::OnSetActive() {
    CDefinitionsPage::OnSetActive();
    // The check is repeated whenever the page becomes active, so a change in the owner's issuer
    // certificate made on another page shows up here.
    ShowIssuerWarning();
    return TRUE;
}

// Tests the stored name, not the control, so it sees what was there when the edit last lost the
// focus. On failure it shows the message and, if the caller passed a pointer, reports which
// control needs attention.
BOOL CUserPage::Validate(int* control) {
    if (!signerName_.IsEmpty())
        return TRUE;
    EngineMessageBox(ids::kUserNameMissing, this, MB_ICONSTOP);
    if (control)
        *control = kSignerNameEdit;
    return FALSE;
}
