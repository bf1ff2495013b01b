/*
 * Wraps the certificate page in a property sheet with its own Save, mail and help handling. Saving
 * goes through Save, which has the page validate itself, settles the path of the request file and
 * only then sets m_accepted. The mail button takes the same path with m_mailRequested set, which
 * replaces the file chooser by a generated path. The hint setting and the recorded keys are shared
 * by the sheet's handlers.
 */
#include "cert_sheet.h"

#include "corvane/engine/file_choosers.h"
#include "corvane/engine/issuer_certificate.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "engine_icons.h"
#include "sheet_extras.h"

namespace ids = corvane::engine::ids;
using namespace corvane::engine_ui;

namespace {

constexpr UINT kSheetIcon = 14700;
constexpr int kMailButton = 10511;
constexpr int kHintBox = 10513;
constexpr int kOwnerNameEdit = 10036;
constexpr UINT kTabPopupContext = 18007;
constexpr UINT kPageTopic = 10200;

} // namespace

CCertSheet::CCertSheet(UINT captionId, CWnd* parent, UINT firstPage)
    : EngineHelp<CPropertySheet>(captionId, parent, firstPage) {
    m_psh.dwFlags |= PSH_HASHELP | PSH_NOAPPLYNOW;
    m_template.exStyle |= WS_EX_CONTEXTHELP;
    AddPage(&page);
    MapControl(kMailButton, BN_CLICKED, &CCertSheet::OnSendByMail);
    MapControl(kHintBox, BN_CLICKED, &CCertSheet::OnHintBox);
    MapControl(IDHELP, BN_CLICKED, &CCertSheet::OnHelpButton);
}

void CCertSheet::EnableEditing() {
    m_editing = TRUE;
    page.EnableEditing();
}

void CCertSheet::GetCertificateInfo(CCertInfo* info, CString* certificateId) const {
    page.GetCertificateInfo(info, certificateId);
}

BOOL CCertSheet::OnInitDialog() {
    EngineHelp::OnInitDialog();
    EnableToolTips(TRUE);
    ShowEngineIcon(this, kSheetIcon);
    // Creates the mail button and the hint box, so it must run before the box is given its check
    // mark below.
    AddSheetExtraControls(*this, &m_mailButton, kMailButton, LoadEngineString(ids::kSendByMail), 1.5,
                          m_hintCheck);
    SetDlgItemText(IDOK, "Save");
    m_hints.Load();
    m_hintCheck.SetCheck(m_hints.IsOn() ? BST_CHECKED : BST_UNCHECKED);
    SetActivePage(&page);
    return TRUE;
}

BOOL CCertSheet::Save() {
    m_accepted = FALSE;
    // Another tab may have been opened first. Activating the page creates its controls, which the
    // focus change after a failed check needs.
    if (!page.IsCreated())
        SetActivePage(&page);
    int failing = 0;
    if (!page.Validate(&failing)) {
        SetActivePage(&page);
        GotoDlgCtrl(page.GetDlgItem(failing));
        return FALSE;
    }
    if (m_mailRequested) {
        CCertInfo info;
        CString id;
        // Read only after Validate has succeeded, since that is what brings the page's date parts
        // into line with its texts.
        page.GetCertificateInfo(&info, &id);
        // The request goes into a new folder of the user's own, under a name made safe from the owner's.
        if (!MakeMailedRequestPath(info.ownerName, &m_crfPath))
            return FALSE;
    }
    // A path that is already set, by the mail branch or by an earlier choice, is used without
    // asking. Cancelling the chooser keeps m_accepted FALSE.
    if (m_crfPath.IsEmpty() && !ChooseCertificateFile(&m_crfPath, FALSE))
        return FALSE;
    m_accepted = TRUE;
    return TRUE;
}

void CCertSheet::OnSendByMail() {
    m_mailRequested = TRUE;
    if (Save()) {
        EndDialog(IDOK);
        return;
    }
    // Without this reset, a later plain save would still be treated as a mail request and skip the
    // file chooser.
    m_mailRequested = FALSE;
}

void CCertSheet::OnHintBox() {
    m_hints.Set(m_hintCheck.GetCheck() == BST_CHECKED);
}

void CCertSheet::OnHelpButton() {
    EngineWinHelp(this, HELP_FINDER, 0);
}

void CCertSheet::OnControlFocus(int id) {
    if (id == kMailButton || id == kHintBox)
        m_hints.Hint(this, id, UINT(id));
}

// F1 without Shift opens the full help topic; other requests show a popup. On the first tab these
// differ, 10200 for the topic and 18007 for the popup, while the OK button borrows the mail
// button's help. Clearing the keys at the end keeps this F1 from influencing the next request.
BOOL CCertSheet::OnHelpInfo(HELPINFO* info) {
    const int id = HelpControlId(info);
    UINT context = UINT(id);
    UINT topic = UINT(id);
    const bool firstTab = GetActiveIndex() == 0;
    if (id == int(AFX_IDC_TAB_CONTROL) && firstTab) {
        context = kTabPopupContext;
        topic = kPageTopic;
    } else if (id == IDOK) {
        context = topic = kMailButton;
    }
    if (id != IDCANCEL && id != IDHELP && id != 0) {
        if (m_keys.F1() && !m_keys.Shift())
            EngineWinHelp(this, HELP_CONTEXT, topic);
        else
            ShowControlPopupHelp(context, this, UINT(id));
    }
    m_keys.Clear();
    return TRUE;
}

BOOL CCertSheet::OnToolTipText(UINT id, std::string& text) {
    if (id == AFX_IDC_TAB_CONTROL) {
        // Only the first tab has a tip of its own; FALSE reports that there is no text for the
        // others.
        if (GetActiveIndex() != 0)
            return FALSE;
        text = LoadEngineString(ids::kFirstTabTip);
        return TRUE;
    }
    return EngineHelp::OnToolTipText(id, text);
}
