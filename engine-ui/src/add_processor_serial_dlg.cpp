/*
 * Lets the user pick one pair of user name and serial number from a text file. The remembered path
 * on opening and the path chosen with Browse both go through LoadFile, which refills the list and
 * m_rows together, so a list row's number is also its index in m_rows. Row notifications move
 * m_selected, and OnOK copies that row's texts into members, which the caller reads after the
 * dialog has ended.
 */
#include "corvane/engine/file_choosers.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/settings.h"
#include "token_dialogs.h"

namespace {

constexpr UINT kUserNameColumn = 61691;
constexpr UINT kSerialColumn = 61692;

DialogTemplate addProcessorSerialTemplate() {
    return DialogTemplate{
        CAddProcessorSerialDlg::kTemplateId,
        "Add Processor Serial Number",
        300,
        170,
        {
            {CAddProcessorSerialDlg::kPathText, ControlKind::Static, "", 7, 9, 226, 10},
            {CAddProcessorSerialDlg::kBrowse, ControlKind::PushButton, "&Browse", 243, 7, 50, 14, WS_TABSTOP},
            {CAddProcessorSerialDlg::kList, ControlKind::ListView, "", 7, 26, 286, 118, WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "OK", 189, 150, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 243, 150, 50, 14, WS_TABSTOP},
        }};
}

} // namespace

CAddProcessorSerialDlg::CAddProcessorSerialDlg(CWnd* parent) : CDialog(addProcessorSerialTemplate(), parent) {
    MapControl(kBrowse, BN_CLICKED, &CAddProcessorSerialDlg::OnBrowse);
    MapNotify(kList, LVN_ITEMCHANGED, &CAddProcessorSerialDlg::OnRowChanged);
}

BOOL CAddProcessorSerialDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    List().InsertColumn(0, LoadEngineString(kUserNameColumn), LVCFMT_LEFT, 130);
    List().InsertColumn(1, LoadEngineString(kSerialColumn), LVCFMT_LEFT, 310);
    if (GetIdFilePath(&m_path))
        SetDlgItemText(kPathText, m_path);
    // LoadFile has put the focus on the list when there are rows; FALSE then keeps the dialog
    // manager from moving it.
    return !LoadFile();
}

BOOL CAddProcessorSerialDlg::LoadFile() {
    List().DeleteAllItems();
    // Without rows this stays -1, so OnOK has nothing to take.
    m_selected = -1;
    m_rows = m_path.IsEmpty() ? std::vector<ProcessorSerialRow>{} : ReadProcessorSerialFile(m_path);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        List().InsertItem(int(row), m_rows[row].userName);
        List().SetItemText(int(row), 1, m_rows[row].serial);
    }
    GetDlgItem(IDOK)->EnableWindow(!m_rows.empty());
    if (m_rows.empty())
        return FALSE;
    List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Set directly, so the first row counts as chosen without waiting for a notification.
    m_selected = 0;
    List().SetFocus();
    return TRUE;
}

void CAddProcessorSerialDlg::OnBrowse() {
    CString chosen;
    if (!ChooseTextFile(&chosen, TRUE))
        return;
    m_path = chosen;
    // Remembered before the file is read, so a file without rows is remembered too.
    SetIdFilePath(m_path);
    SetDlgItemText(kPathText, m_path);
    LoadFile();
}

void CAddProcessorSerialDlg::OnRowChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    constexpr UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
    // Both bits must be set: a row that is only focused, or is losing its selection, leaves
    // m_selected as it was.
    if ((change->uNewState & chosen) == chosen)
        m_selected = change->iItem;
}

void CAddProcessorSerialDlg::OnOK() {
    if (m_selected < 0 || size_t(m_selected) >= m_rows.size())
        return;
    m_userName = m_rows[size_t(m_selected)].userName;
    m_serial = m_rows[size_t(m_selected)].serial;
    EndDialog(IDOK);
}
