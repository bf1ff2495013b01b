/*
 * Shows signed text in a read-only edit control. SetText must come before the dialog runs, as
 * OnInitDialog wraps the text once and writes the size line. Wrapping affects only what is shown;
 * m_text itself stays as it was given.
 */
#include "signed_data_dlg.h"

#include "corvane/engine/messages.h"

using corvane::engine_ui::CEngineDialog;

namespace {

constexpr int kLineWidth = 39;

DialogTemplate signedDataTemplate() {
    return DialogTemplate{CSignedDataDlg::kTemplateId,
                          "Document Inkmark data",
                          230,
                          190,
                          {
                              {CSignedDataDlg::kTextEdit, ControlKind::Edit, "", 7, 7, 216, 140,
                               ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP},
                              {CSignedDataDlg::kSizeLine, ControlKind::Static, "", 7, 152, 216, 10},
                              {IDOK, ControlKind::DefPushButton, "OK", 119, 169, 50, 14, WS_TABSTOP},
                              {IDHELP, ControlKind::PushButton, "Help", 173, 169, 50, 14, WS_TABSTOP},
                          },
                          WS_EX_CONTEXTHELP};
}

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

CSignedDataDlg::CSignedDataDlg(CWnd* parent) : CEngineDialog(signedDataTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP, kSizeLine}, {IDOK}};
    MapControl(IDHELP, BN_CLICKED, &CSignedDataDlg::OnHelpButton);
}

// For "ab\r\ncd" the CR follows a letter and becomes a blank, the LF follows a break and vanishes,
// giving "ab cd".
std::string CSignedDataDlg::Wrapped(std::string_view text) {
    std::string shown;
    int takenOver = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (IsBreak(c)) {
            if (at > 0 && !IsBreak(text[at - 1]))
                shown += ' ';
            continue;
        }
        shown += c;
        // Counts only copied characters, not the blanks put in for breaks, so a line holding such
        // a blank is 40 wide. A text of exactly 39 characters ends with a CR LF.
        if (++takenOver % kLineWidth == 0)
            shown += "\r\n";
    }
    return shown;
}

BOOL CSignedDataDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    // The font is a member because a window goes on using the handle it was given and doesn't copy
    // the font.
    m_font.CreateFont(-13 /* ten points at 96 dots an inch */, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                      0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
    SetFont(&m_font);
    EnableToolTips(TRUE);
    SetDlgItemText(kTextEdit, Wrapped(m_text.str()).c_str());
    // The size is that of the original text, so dropped breaks count and inserted ones don't.
    SetDlgItemText(kSizeLine,
                   ("Signature data size is " + std::to_string(m_text.GetLength()) + " bytes").c_str());
    return TRUE;
}

void CSignedDataDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
