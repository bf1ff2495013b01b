/*
 * Lets the user pick one of three cell signing options and shows a description of the current one.
 * One table ties each option to its radio button and text; the constructor routes clicks to
 * Choose, and opening the dialog passes the stored option through the same method. SetOption must
 * therefore come before the dialog opens. A click stores its option at once, so GetOption alone
 * does not tell OK from Cancel.
 */
#include "sign_mode_dlg.h"

#include "corvane/base/strings.h"
#include "corvane/ui/data_exchange.h"
#include "server_resources.h"

namespace {

DialogTemplate signModeTemplate() {
    return DialogTemplate{
        CSignModeDlg::IDD,
        "Signing Mode Options",
        220,
        110,
        {
            {CSignModeDlg::IDC_CELL_VALUE, ControlKind::RadioButton, "Cell value", 14, 14, 120, 10,
             WS_GROUP | WS_TABSTOP},
            {CSignModeDlg::IDC_CELL_FORMULA, ControlKind::RadioButton, "Cell formula", 14, 28, 120, 10},
            {CSignModeDlg::IDC_CELL_BOTH, ControlKind::RadioButton, "Cell value and formula", 14, 42, 120,
             10},
            {IDC_STATIC, ControlKind::GroupBox, "", 7, 4, 206, 54},
            {CSignModeDlg::IDC_DESCRIPTION, ControlKind::Static, "", 7, 62, 206, 24},
            {IDOK, ControlKind::DefPushButton, "OK", 108, 90, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 163, 90, 50, 14, WS_TABSTOP},
        },
    };
}

// Each option with its radio button and description.
struct OptionChoice {
    WORD option;
    int radio;
    UINT description;
};

constexpr OptionChoice kChoices[] = {
    {1, CSignModeDlg::IDC_CELL_VALUE, IDS_SIGN_CELL_VALUE},
    {2, CSignModeDlg::IDC_CELL_FORMULA, IDS_SIGN_CELL_FORMULA},
    {3, CSignModeDlg::IDC_CELL_BOTH, IDS_SIGN_CELL_BOTH},
};

// An unknown option falls back to the first row: 7 matches none and gives option 1, the cell
// value.
const OptionChoice& choiceOf(WORD option) {
    for (const OptionChoice& choice : kChoices)
        if (choice.option == option)
            return choice;
    return kChoices[0];
}

} // namespace

CSignModeDlg::CSignModeDlg(CWnd* parent) : CDialog(signModeTemplate(), parent) {
    for (const OptionChoice& choice : kChoices)
        MapControl(choice.radio, BN_CLICKED, [this, option = choice.option] { Choose(option); });
}

void CSignModeDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_DESCRIPTION, m_description);
}

BOOL CSignModeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const OptionChoice& choice = choiceOf(m_option);
    // Relies on the three radio ids being consecutive, 1000 to 1002: the whole range is cleared
    // except the chosen one.
    CheckRadioButton(IDC_CELL_VALUE, IDC_CELL_BOTH, choice.radio);
    // Passes the matched row's option, not m_option, so an unknown stored value is replaced by 1.
    Choose(choice.option);
    return TRUE;
}

void CSignModeDlg::Choose(WORD option) {
    // Kept in the member as well as the control, so a later data exchange writes the same text.
    m_description = CString(corvane::loadString(choiceOf(option).description));
    m_option = option;
    SetDlgItemText(IDC_DESCRIPTION, m_description);
}
