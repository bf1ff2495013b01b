/*
 * Lets the user pick one of three ways to draw an inkmark and shows a description of the current
 * pick. The caller sets m_mode before the dialog opens and reads it back afterwards. One table
 * ties each mode to its radio button and text, and both the initial display and the click handlers
 * go through it.
 */
#include "display_options_dlg.h"

#include "control_strings.h"
#include "corvane/engine/messages.h"
#include "corvane/ui/data_exchange.h"

namespace {

// WS_GROUP on the first radio button starts the group in which the arrow keys move the selection.
DialogTemplate displayOptionsTemplate() {
    return DialogTemplate{
        CDisplayOptionsDlg::IDD,
        "Display Options",
        220,
        110,
        {
            {CDisplayOptionsDlg::IDC_FONT_ONLY, ControlKind::RadioButton, "Font only", 14, 14, 80, 10,
             WS_GROUP | WS_TABSTOP},
            {CDisplayOptionsDlg::IDC_PREVIEW_ONLY, ControlKind::RadioButton, "Preview only", 14, 28, 80, 10},
            {CDisplayOptionsDlg::IDC_BOTH, ControlKind::RadioButton, "Both", 14, 42, 80, 10},
            {IDC_STATIC, ControlKind::GroupBox, "", 7, 4, 206, 54},
            {CDisplayOptionsDlg::IDC_DESCRIPTION, ControlKind::Static, "", 7, 62, 206, 24},
            {IDOK, ControlKind::DefPushButton, "OK", 108, 90, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 163, 90, 50, 14, WS_TABSTOP},
        },
    };
}

// Each mode with its radio button and description.
struct ModeChoice {
    int mode;
    int radio;
    UINT description;
};

// Unqualified names are modes (0 to 3); those under vexel::ids are string ids (706 to 709). Two
// modes share the font-only button and differ in their description.
constexpr ModeChoice kChoices[] = {
    {kDisplayPreviewOnly, CDisplayOptionsDlg::IDC_PREVIEW_ONLY, vexel::ids::kDisplayPreviewOnly},
    {kDisplayFontOnly, CDisplayOptionsDlg::IDC_FONT_ONLY, vexel::ids::kDisplayFontOnly},
    {kDisplayBoth, CDisplayOptionsDlg::IDC_BOTH, vexel::ids::kDisplayBoth},
    {kDisplayFontOnlyForced, CDisplayOptionsDlg::IDC_FONT_ONLY, vexel::ids::kDisplayFontOnlyForced},
};

} // namespace

CDisplayOptionsDlg::CDisplayOptionsDlg(CWnd* parent) : CDialog(displayOptionsTemplate(), parent) {
    MapControl(IDC_FONT_ONLY, BN_CLICKED, &CDisplayOptionsDlg::OnFontOnly);
    MapControl(IDC_PREVIEW_ONLY, BN_CLICKED, &CDisplayOptionsDlg::OnPreviewOnly);
    MapControl(IDC_BOTH, BN_CLICKED, &CDisplayOptionsDlg::OnBoth);
}

void CDisplayOptionsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_DESCRIPTION, m_description);
}

BOOL CDisplayOptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A mode outside the four selects nothing and leaves the description as it was.
    for (const ModeChoice& choice : kChoices)
        if (choice.mode == m_mode) {
            // Clears buttons 209 to 211 before checking one, so the three ids must stay
            // consecutive.
            CheckRadioButton(IDC_FONT_ONLY, IDC_BOTH, choice.radio);
            m_description = LoadEngineString(choice.description);
        }
    if (m_mode == kDisplayFontOnlyForced)
        for (int radio : {IDC_FONT_ONLY, IDC_PREVIEW_ONLY, IDC_BOTH})
            GetDlgItem(radio)->EnableWindow(FALSE);
    // The description was chosen after the base class initialized the dialog, so it is written to
    // the control explicitly.
    SetDlgItemText(IDC_DESCRIPTION, m_description);
    return TRUE;
}

// The click handlers pass 0, 1 or 2, never the forced mode. m_mode changes on the click itself and
// Cancel does not restore it here, so a caller has to look at how the dialog ended.
void CDisplayOptionsDlg::Choose(int mode) {
    for (const ModeChoice& choice : kChoices)
        if (choice.mode == mode)
            m_description = LoadEngineString(choice.description);
    m_mode = mode;
    SetDlgItemText(IDC_DESCRIPTION, m_description);
}
