/*
 * Lets a user choose which parts of a document a signature covers. The choices live twice: as
 * numbers in m_values, which the controls show, and as text in m_policyText, which is stored and
 * handed out. AttachCertificateList fills both from the registry or the certificate; each change
 * of a choice then goes through UpdateControls, which settles dependent values, refreshes the
 * controls and rebuilds the text. m_defaultMode decides the source and whether the organisation's
 * part may change, so it must be set before the list is attached.
 */
#include "corvane/engine_ui/signable_data_dlg.h"

#include "corvane/com/memory.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "corvane/ui/data_exchange.h"
#include "engine_icons.h"

#include <cstring>
#include <memory>

using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kIconId = 10249;
constexpr int kEditText = 10208;
constexpr int kSecondGroup = 10210;
constexpr int kRestore = 10211;
constexpr int kSetAsDefault = 10202;
constexpr int kLetSigner = 10307;
constexpr int kNormalOnly = 10194;
constexpr int kNormalWithProperties = 10195;
constexpr UINT kWriteFailed = 61657;
constexpr UINT kSetAsDefaultText = 40283;
constexpr UINT kLetSignerText = 40282;
constexpr UINT kSkipText = 40278;

// One option of a row: the value it gives its item, whether it takes back "sign all document data", and
// the explanation it shows.
struct Option {
    int id;
    // A pointer to member lets one loop in OnCommand and one in UpdateControls serve all the rows.
    int SignPolicyValues::*item;
    int value;
    bool clearsDoc;
    UINT text;
};

// In the foot, header and footer rows 1 is text only, 2 includes properties and 0 skips. With doc
// at 1, UpdateControls forces these three to 2, so choosing 1 or 0 must also clear doc or the
// choice would be overwritten at once. Choosing 2 agrees with doc and leaves it alone.
constexpr Option kOptions[] = {
    {10196, &SignPolicyValues::doc, 1, false, 40284},
    {10204, &SignPolicyValues::doc, 0, false, kSkipText},
    {10197, &SignPolicyValues::foot, 1, true, 40281},
    {10198, &SignPolicyValues::foot, 2, false, 40277},
    {10201, &SignPolicyValues::foot, 0, true, kSkipText},
    {10199, &SignPolicyValues::header, 1, true, 40279},
    {10400, &SignPolicyValues::header, 2, false, 40280},
    {10203, &SignPolicyValues::header, 0, true, kSkipText},
    {10213, &SignPolicyValues::footer, 1, true, 40285},
    {10214, &SignPolicyValues::footer, 2, false, 40286},
    {10315, &SignPolicyValues::footer, 0, true, kSkipText},
};

DialogTemplate signableDataTemplate() {
    // WS_GROUP on the first button of a row ends the previous group, so that the automatic radio
    // buttons exclude each other only within their row.
    constexpr DWORD first = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
    constexpr DWORD next = BS_AUTORADIOBUTTON;
    return DialogTemplate{
        CSignableDataDlg::kTemplateId,
        "Signable Data",
        240,
        196,
        {
            {IDC_STATIC, ControlKind::Icon, "", 7, 7, 20, 20},
            {10209, ControlKind::GroupBox, "Normal text", 32, 4, 201, 22},
            {kNormalOnly, ControlKind::RadioButton, "Normal - text only", 38, 13, 80, 10,
             first | WS_DISABLED},
            {kNormalWithProperties, ControlKind::RadioButton, "Include properties", 124, 13, 80, 10,
             next | WS_DISABLED},
            {kSecondGroup, ControlKind::GroupBox, "Document", 32, 28, 201, 22},
            {10196, ControlKind::RadioButton, "Sign all document data", 38, 37, 100, 10, first},
            {10204, ControlKind::RadioButton, "Skip", 150, 37, 40, 10, next},
            {10205, ControlKind::GroupBox, "Footnotes", 32, 52, 201, 22},
            {10197, ControlKind::RadioButton, "Footnotes - text only", 38, 61, 87, 10, first},
            {10198, ControlKind::RadioButton, "Include propeties", 126, 61, 76, 10, next},
            {10201, ControlKind::RadioButton, "Skip", 203, 61, 29, 10, next},
            {10206, ControlKind::GroupBox, "Header", 32, 76, 201, 22},
            {10199, ControlKind::RadioButton, "Header - text only", 38, 85, 87, 10, first},
            {10400, ControlKind::RadioButton, "Include propeties", 126, 85, 76, 10, next},
            {10203, ControlKind::RadioButton, "Skip", 203, 85, 29, 10, next},
            {10312, ControlKind::GroupBox, "Footer", 32, 100, 201, 22},
            {10213, ControlKind::RadioButton, "Footer - text only", 38, 109, 87, 10, first},
            {10214, ControlKind::RadioButton, "Include propeties", 126, 109, 76, 10, next},
            {10315, ControlKind::RadioButton, "Skip", 203, 109, 29, 10, next},
            {kSetAsDefault, ControlKind::CheckBox, "Set as default", 7, 126, 90, 10,
             BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
            {kLetSigner, ControlKind::CheckBox, "Allow signer modification", 110, 126, 110, 10,
             BS_AUTOCHECKBOX | WS_TABSTOP},
            {kEditText, ControlKind::Edit, "", 7, 140, 226, 30, ES_MULTILINE | ES_READONLY | WS_VSCROLL},
            {IDOK, ControlKind::DefPushButton, "OK", 7, 175, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 62, 175, 50, 14, WS_TABSTOP},
            {kRestore, ControlKind::PushButton, "Restore defaultes", 163, 175, 70, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

} // namespace

CSignableDataDlg::CSignableDataDlg(CWnd* parent) : CEngineDialog(signableDataTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL}, {}};
    MapControl(kRestore, BN_CLICKED, &CSignableDataDlg::OnRestore);
}

// Keeps the list because OnRestore reads the certificate through it again. The window need not
// exist yet.
int CSignableDataDlg::AttachCertificateList(IEnumCertificate* list) {
    m_certList = list;
    if (m_defaultMode)
        LoadFromRegistry(FALSE);
    else
        LoadFromCertificate();
    return 0;
}

// Hands out a copy from CoTaskMemAlloc, which the caller releases with CoTaskMemFree. On FALSE
// neither output has been written.
BOOL CSignableDataDlg::GetPolicyBytes(void** bytes, DWORD* length) {
    if (!bytes || !length)
        return FALSE;
    // Puts the organisation's part as read from the certificate back in front, whatever the
    // current text holds there. For the text "B~C" the result is m_orgPart followed by "C";
    // without a tilde it is m_orgPart alone.
    if (!m_orgPart.IsEmpty()) {
        const std::string& text = m_policyText.str();
        const size_t tilde = text.find('~');
        m_policyText =
            m_orgPart + CString(tilde == std::string::npos ? std::string() : text.substr(tilde + 1));
    }
    const DWORD size = DWORD(m_policyText.GetLength());
    // An empty policy still asks for one byte, so it gets a block of its own while the reported
    // length stays 0.
    void* copy = CoTaskMemAlloc(size ? size : 1);
    if (!copy)
        return FALSE;
    std::memcpy(copy, m_policyText.str().data(), size);
    *bytes = copy;
    *length = size;
    return TRUE;
}

void CSignableDataDlg::LoadFromRegistry(BOOL refresh) {
    BYTE* stored = nullptr;
    DWORD size = 0;
    // The array that ReadSignPolicy hands over is owned from here on and freed on each way out.
    const std::unique_ptr<BYTE[]> owned(ReadSignPolicy(&stored, &size) ? stored : nullptr);
    // A stored policy of zero bytes counts as none. Default mode then starts from the initial
    // values, while the other mode falls back to the certificate.
    if (owned && size) {
        m_policyText = CString(std::string_view(reinterpret_cast<const char*>(owned.get()), size));
        ParsePolicy();
    } else if (m_defaultMode) {
        m_values = SignPolicyValues{};
        BuildPolicy();
    } else {
        LoadFromCertificate();
    }
    // AttachCertificateList passes FALSE; OnInitDialog makes up for it with its own call of
    // UpdateControls.
    if (refresh)
        UpdateControls();
}

void CSignableDataDlg::LoadFromCertificate() {
    GetCertificateSignPolicy(m_certList, &m_policyText, TRUE);
    m_orgPart = CString(SignPolicyOrganisationPart(m_policyText.str()));
    ParsePolicy();
}

// Rebuilding right after parsing brings m_policyText into the form BuildPolicy produces from
// m_values.
void CSignableDataDlg::ParsePolicy() {
    m_values = ParseSignPolicy(m_policyText.str(), !m_defaultMode);
    BuildPolicy();
}

// In default mode both parts come from m_values. Otherwise the organisation's part is carried over
// from the current text, so a signer's choices change only the signer's part.
void CSignableDataDlg::BuildPolicy() {
    const std::string organisation = m_defaultMode ? BuildSignPolicyOrganisationPart(m_values)
                                                   : SignPolicyOrganisationPart(m_policyText.str());
    m_policyText = CString(organisation + BuildSignPolicySignerPart(m_values));
}

void CSignableDataDlg::UpdateControls() {
    // norm has no choice of its own: doc 0 gives 1, text only, and doc 1 gives 2, with properties.
    // This is why its two buttons are created disabled.
    m_values.norm = m_values.doc + 1;
    if (m_values.doc)
        m_values.foot = m_values.header = m_values.footer = 2;
    // Without a window only the controls are skipped; the values and the text are still brought up
    // to date.
    if (GetSafeWidget()) {
        const BOOL editable = MayEdit();
        for (const Option& option : kOptions) {
            GetDlgItem(option.id)->EnableWindow(editable);
            // With foot at 2, button 10198 is checked and 10197 and 10201 are cleared.
            CheckDlgButton(option.id, m_values.*option.item == option.value ? BST_CHECKED : BST_UNCHECKED);
        }
        GetDlgItem(kSetAsDefault)->EnableWindow(editable);
        GetDlgItem(kLetSigner)->EnableWindow(m_defaultMode);
        CheckDlgButton(kLetSigner, m_values.letSigner == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kNormalOnly, m_values.norm == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kNormalWithProperties, m_values.norm == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
    // Needed after each change, because OnOK and GetPolicyBytes use the text and not m_values.
    BuildPolicy();
}

void CSignableDataDlg::ShowOptionText(UINT stringId) {
    SetDlgItemText(kEditText, LoadEngineString(stringId));
}

BOOL CSignableDataDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    corvane::engine_ui::ShowEngineIcon(GetDlgItem(IDC_STATIC), kIconId);
    // Stays set unless OnOK clears it, so ending the dialog any other way counts as cancelled.
    m_cancelled = TRUE;
    // Taken from the values loaded before the dialog opened. It has to be worked out here, since
    // LoadFromRegistry below may replace m_values.
    const BOOL ownerMayEdit = m_isOwner && m_values.letSigner;
    if (!m_defaultMode) {
        SetDlgItemText(kRestore, "Org. Policy");
        GetDlgItem(kRestore)->EnableWindow(ownerMayEdit);
        GetDlgItem(IDOK)->EnableWindow(ownerMayEdit);
    }
    // The first showing loads the registry's policy. A later one in default mode keeps the values
    // from last time and only restores the check mark, while an owner who may edit gets the
    // registry's policy loaded again.
    if (!m_initialised) {
        if (m_defaultMode || ownerMayEdit) {
            CheckDlgButton(kSetAsDefault, BST_CHECKED);
            m_setAsDefault = TRUE;
            LoadFromRegistry(TRUE);
        }
    } else {
        if (m_setAsDefault)
            CheckDlgButton(kSetAsDefault, BST_CHECKED);
        if (!m_defaultMode && ownerMayEdit) {
            CheckDlgButton(kSetAsDefault, BST_CHECKED);
            m_setAsDefault = TRUE;
            LoadFromRegistry(TRUE);
        }
    }
    // Covers the paths that loaded nothing above, where the controls haven't been filled yet.
    UpdateControls();
    m_initialised = TRUE;
    return TRUE;
}

void CSignableDataDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kSecondGroup, m_secondGroup);
}

BOOL CSignableDataDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        for (const Option& option : kOptions) {
            if (option.id != id)
                continue;
            // Starting from doc 1, a click on 10197 sets foot to 1 and doc to 0; UpdateControls
            // then lowers norm to 1, while header and footer keep their 2.
            m_values.*option.item = option.value;
            if (option.clearsDoc)
                m_values.doc = 0;
            ShowOptionText(option.text);
            UpdateControls();
            return TRUE;
        }
        if (id == kSetAsDefault) {
            // An automatic check box has already switched when BN_CLICKED arrives, so this reads
            // the new state. Nothing is stored until OnOK.
            m_setAsDefault = IsDlgButtonChecked(kSetAsDefault) == BST_CHECKED;
            ShowOptionText(kSetAsDefaultText);
            return TRUE;
        }
        if (id == kLetSigner) {
            m_values.letSigner = IsDlgButtonChecked(kLetSigner) == BST_CHECKED;
            ShowOptionText(kLetSignerText);
            UpdateControls();
            return TRUE;
        }
    }
    return CEngineDialog::OnCommand(wParam, lParam);
}

// Default mode goes back to the registry's policy. The other mode rereads the certificate and
// drops the signer's own choices in favour of the organisation's.
void CSignableDataDlg::OnRestore() {
    if (m_defaultMode) {
        LoadFromRegistry(TRUE);
        return;
    }
    LoadFromCertificate();
    // The organisation's part, then a signer's part that repeats the organisation's values.
    const std::string organisation = SignPolicyOrganisationPart(m_policyText.str());
    m_policyText = CString(organisation + BuildSignPolicySignerPart(ParseSignPolicy(organisation, false)));
    // Reads the new text back into m_values, which UpdateControls needs to show it.
    ParsePolicy();
    UpdateControls();
}

void CSignableDataDlg::OnOK() {
    if (m_setAsDefault && MayEdit()) {
        const std::string& text = m_policyText.str();
        // A failed write only brings up a message: the dialog still closes with IDOK, and the
        // choices stay in m_policyText for GetPolicyBytes.
        if (!WriteSignPolicy(reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size())))
            EngineMessageBox(kWriteFailed, this, MB_ICONSTOP);
    }
    m_cancelled = FALSE;
    EndDialog(IDOK);
}

// Doesn't roll back m_values or m_policyText; the caller learns of the cancelling from m_cancelled
// and the IDCANCEL result.
void CSignableDataDlg::OnCancel() {
    m_cancelled = TRUE;
    EndDialog(IDCANCEL);
}
