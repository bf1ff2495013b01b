/*
 * Shows one certificate in read-only edits beside the reason its check failed, and turns the
 * button pressed into the result of DoModal. State and certificate must be set before the dialog
 * runs, because OnInitDialog reads them once: the state picks the row of kStates that gives the
 * message, the icon and the usable trust buttons, while the certificate fills the edits through
 * kTexts. ShowCertificate also sorts the certificate's role into a small number. That number and
 * the state later choose the help context when a control takes the focus.
 */
#include "cert_state_dlg.h"

#include "corvane/engine/cert_fields.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine_ui/cert_dates.h"
#include "engine_icons.h"

#include <array>

using namespace corvane::engine_ui;
namespace ids = corvane::engine::ids;

namespace {

constexpr UINT kTemplateId = 13700;
constexpr UINT kDialogIcon = 10207;
constexpr int kTrustAlwaysButton = 10038;
constexpr int kTrustThisTimeButton = 10039;
constexpr int kHintBox = 10183;
constexpr int kMessage = 1040;
constexpr int kIcon = 10182;
constexpr int kRole = 10162;
constexpr int kValidFrom = 10950;
constexpr int kValidTo = 10970;
constexpr int kAddress = 11010;
constexpr UINT kNoTrustContext = 18011;
// The role's help context is this plus m_roleKind: 18000 for administration, 18001 for other
// roles, 18002 for a signer.
constexpr UINT kFirstRoleContext = 18000;

struct StateLook {
    const char* message;
    UINT icon;
    bool trustAlways, trustThisTime;
};

// Indexed by the number given to SetState, so the order of the rows is part of the dialog's
// interface. Only row 3 offers both trust buttons; row 4 offers trust for this time alone, and the
// other rows offer neither.
constexpr std::array<StateLook, 6> kStates = {{
    {"The certificate is invalid", 10248, false, false},
    {"The certificate is expired", 10247, false, false},
    {"The issuer was not found. Unable to verify certificate list.", 10246, false, false},
    {"The certificate is unknown. Do you trust to this certificate ?", 10246, true, true},
    {"The registries database is corrupted. Do you trust to certificate list?", 10246, false, true},
    {"Another issuer is registered under this certificate's name or ID. This certificate is not that "
     "issuer and cannot be trusted.",
     10248, false, false},
}};

// The certificate's texts and the edits that show them.
struct ShownField {
    // The key passed to GetCertFieldString, not the label on screen: the edit labelled "X500
    // Address" is read with the key "X500".
    const char* field;
    int edit;
};

// The two dates are not listed here because they are read as numbers and need formatting;
// ShowCertificate handles them after this table. Each edit id must also occur in
// certStateTemplate, which repeats most of them as plain numbers.
constexpr ShownField kTexts[] = {
    {"Display name", 10910},
    {"E-Mail", 11020},
    {"Fax", 11000},
    {"Organization", 10940},
    {"Owner name", 10920},
    {"Title", 10930},
    {"Address", kAddress},
    {"Phone", 10990},
    {"WWW home page", 11030},
    {"X500", 11040},
    {"Certificate role", kRole},
};

DialogTemplate certStateTemplate() {
    // Read-only edits keep their tab stop, so the keyboard can reach them and the focus can bring
    // up their hints.
    const DWORD readOnly = ES_READONLY | WS_TABSTOP;
    return DialogTemplate{
        kTemplateId,
        "Certificate state message",
        300,
        246,
        {
            {kIcon, ControlKind::Icon, "", 7, 7, 20, 20},
            {kMessage, ControlKind::Edit, "", 32, 7, 261, 20, ES_MULTILINE | readOnly},
            {IDC_STATIC, ControlKind::Static, "Certificate role", 7, 32, 80, 8},
            {kRole, ControlKind::Edit, "", 90, 30, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "&Display name", 7, 47, 80, 8},
            {10910, ControlKind::Edit, "", 90, 45, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Owner &name", 7, 62, 80, 8},
            {10920, ControlKind::Edit, "", 90, 60, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Title", 7, 77, 80, 8},
            {10930, ControlKind::Edit, "", 90, 75, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Organization", 7, 92, 80, 8},
            {10940, ControlKind::Edit, "", 90, 90, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Phone", 7, 107, 80, 8},
            {10990, ControlKind::Edit, "", 90, 105, 80, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Fax", 175, 107, 20, 8},
            {11000, ControlKind::Edit, "", 200, 105, 93, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Address", 7, 122, 80, 8},
            {kAddress, ControlKind::Edit, "", 90, 120, 203, 24, ES_MULTILINE | readOnly},
            {IDC_STATIC, ControlKind::Static, "Valid &From : Date :", 7, 151, 80, 8},
            {kValidFrom, ControlKind::Edit, "", 90, 149, 60, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "Valid &To : Date :", 155, 151, 70, 8},
            {kValidTo, ControlKind::Edit, "", 233, 149, 60, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "E-Mail", 7, 166, 80, 8},
            {11020, ControlKind::Edit, "", 90, 164, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "WWW home page", 7, 181, 80, 8},
            {11030, ControlKind::Edit, "", 90, 179, 203, 12, readOnly},
            {IDC_STATIC, ControlKind::Static, "&X500 Address", 7, 196, 80, 8},
            {11040, ControlKind::Edit, "", 90, 194, 203, 12, readOnly},
            {kHintBox, ControlKind::CheckBox, "Show &Hint", 7, 226, 60, 10, WS_TABSTOP},
            {kTrustAlwaysButton, ControlKind::PushButton, "To trust always", 72, 224, 70, 14, WS_TABSTOP},
            {kTrustThisTimeButton, ControlKind::PushButton, "To trust only this time", 146, 224, 85, 14,
             WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "No trust", 235, 224, 58, 14, WS_TABSTOP},
        },
        WS_EX_TOPMOST | WS_EX_CONTEXTHELP};
}

} // namespace

// Only the trust buttons and the hint box need handlers here; "No trust" carries IDCANCEL and ends
// in OnCancel.
CCertStateDlg::CCertStateDlg(CWnd* parent) : CEngineDialog(certStateTemplate(), parent) {
    m_help.silent = {kIcon, IDOK, IDHELP};
    m_help.tipless = {IDOK};
    MapControl(kTrustAlwaysButton, BN_CLICKED, &CCertStateDlg::OnTrustAlways);
    MapControl(kTrustThisTimeButton, BN_CLICKED, &CCertStateDlg::OnTrustThisTime);
    MapControl(kHintBox, BN_CLICKED, &CCertStateDlg::OnHintBox);
}

// The base class runs first, because the rest of the method writes to the dialog's controls.
BOOL CCertStateDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    ShowEngineIcon(this, kDialogIcon);
    EnableToolTips(TRUE);
    ShowCertificate();
    // Only 0 to 5 have a row; any other number must not reach the table.
    if (m_state >= 0 && size_t(m_state) < kStates.size()) {
        const StateLook& look = kStates[size_t(m_state)];
        SetDlgItemText(kMessage, look.message);
        ShowEngineIcon(GetDlgItem(kIcon), look.icon);
        GetDlgItem(kTrustAlwaysButton)->EnableWindow(look.trustAlways);
        GetDlgItem(kTrustThisTimeButton)->EnableWindow(look.trustThisTime);
        // No row allows lasting trust without trust for this time, so this one flag tells whether
        // there is anything to decide. Where there is not, the button reads "Cancel" but still
        // returns kNoTrust.
        if (!look.trustThisTime)
            SetDlgItemText(IDCANCEL, "Cancel");
    }
    // Invalid and expired have topics of their own and the remaining states share 18005.
    // PopupContext gives this topic for the message edit.
    m_help.topic = m_state == 0 ? 18003 : m_state == 1 ? 18004 : 18005;
    m_hints.Load();
    CheckDlgButton(kHintBox, m_hints.IsOn());
    return TRUE;
}

// Without a certificate the edits stay empty and m_roleKind keeps its initial 1. A text field that
// cannot be read leaves just its own edit empty.
void CCertStateDlg::ShowCertificate() {
    if (!m_certificate)
        return;
    for (const ShownField& shown : kTexts) {
        CString text;
        if (GetCertFieldString(m_certificate, shown.field, &text))
            SetDlgItemText(shown.edit, text);
    }
    CString role;
    GetCertFieldString(m_certificate, "Certificate role", &role);
    // The role is recognised by comparing its text with the engine's own strings, so it must match
    // one exactly; any other text counts as 1.
    m_roleKind = role == LoadEngineString(ids::kAdministrationRole) ? 0
                 : role == LoadEngineString(ids::kSignerRole)       ? 2
                                                                    : 1;
    // Fetched once, so that both dates are written in the same order of day, month and year.
    const int order = UserDateOrder();
    for (auto [field, edit] :
         {std::pair{"Valid From Date:", kValidFrom}, std::pair{"Valid To Date:", kValidTo}}) {
        // A time of 0 was never set.
        DWORD time = 0;
        if (GetCertFieldDword(m_certificate, field, &time) && time)
            SetDlgItemText(edit, FormatTimeAsDate(time, order).c_str());
    }
}

// In the invalid and expired states the cancel button is silent as well, in addition to whatever
// the base class silences.
bool CCertStateDlg::IsSilent(int id) const {
    return CEngineDialog::IsSilent(id) || (id == IDCANCEL && (m_state == 0 || m_state == 1));
}

// Most controls use their own id as help context, so the address edit gives 11010. The message and
// the role depend on what is shown, and IDCANCEL gets a context that speaks of not trusting.
UINT CCertStateDlg::PopupContext(int id) {
    switch (id) {
    case kMessage:
        return m_help.topic;
    case kRole:
        return kFirstRoleContext + UINT(m_roleKind);
    case IDCANCEL:
        return kNoTrustContext;
    default:
        return UINT(id);
    }
}

void CCertStateDlg::OnControlFocus(int id) {
    CWnd* control = GetDlgItem(id);
    GreyReadOnlyEdit(control);
    // A start of -1 removes the selection, so the address does not stay highlighted when it takes
    // the focus.
    if (id == kAddress)
        static_cast<CEdit*>(control)->SetSel(-1, 0);
    m_hints.Hint(this, id, PopupContext(id));
}

void CCertStateDlg::OnHintBox() {
    m_hints.Set(IsDlgButtonChecked(kHintBox) != 0);
}
