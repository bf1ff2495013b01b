/*
 * Shows a set of token bindings in a list view and lets the user add or delete bindings and change
 * the list's options. The dialog works on its own list, m_tokens, which must be filled, along with
 * the read-only switch, before the dialog opens, because the initialisation reads both. Option
 * clicks, additions and deletions change m_tokens at once, so Cancel undoes nothing in it and a
 * caller that wants to honour Cancel has to look at the dialog's result. Rows stand in the order
 * of the bindings, so a row number also serves as the index of a binding.
 */
#include "corvane/com/memory.h"
#include "corvane/engine/hex_text.h"
#include "corvane/engine/messages.h"
#include "engine_icons.h"
#include "token_dialogs.h"

#include <cstring>

using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kTypeColumn = 61670;
constexpr UINT kSerialColumn = 61664;
constexpr UINT kDescriptionColumn = 61665;
constexpr int kEventRadios[] = {CTokenListDlg::kEventNone, CTokenListDlg::kEventDescription,
                                CTokenListDlg::kEventDescriptionAndSerial};

// The name (string id) and picture of each token type.
struct TypeRow {
    DWORD type;
    UINT name;
    // Position in the image list, which is built in the order of kTypeIcons; the two tables have
    // to be changed together.
    int image;
};
constexpr TypeRow kTypeRows[] = {
    {TOKEN_PRODUCT_ID, 61671, 0}, {TOKEN_PROCESSOR_SERIAL, 61672, 1}, {TOKEN_SMARTCARD, 61673, 2},
    {TOKEN_ETOKEN, 61674, 3},     {TOKEN_PSN_DEMO, 61730, 4},
};

// The pictures of the rows, by the image index of their type.
constexpr UINT kTypeIcons[] = {10261, 10258, 10259, 10262, 10268};

// Gives null for a type that is not in the table; FillList then shows the row with an empty name
// and no picture.
const TypeRow* RowOfType(DWORD type) {
    for (const TypeRow& row : kTypeRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

DialogTemplate tokenListTemplate() {
    // WS_GROUP on the first button of each radio set marks where the set starts, so checking a
    // button clears only its own set and the arrow keys stay inside it.
    constexpr DWORD first = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
    constexpr DWORD next = BS_AUTORADIOBUTTON;
    return DialogTemplate{
        CTokenListDlg::kTemplateId,
        "Corvane Token List",
        330,
        200,
        {
            {CTokenListDlg::kList, ControlKind::ListView, "", 7, 7, 316, 90, WS_TABSTOP},
            {CTokenListDlg::kFindAny, ControlKind::RadioButton, "Find at least one token", 7, 102, 150, 10,
             first},
            {CTokenListDlg::kFindEvery, ControlKind::RadioButton, "Find a token of each listed type", 7, 114,
             150, 10, next},
            {10342, ControlKind::GroupBox, "Add token info to event", 165, 100, 158, 48},
            {CTokenListDlg::kEventNone, ControlKind::RadioButton, "No", 171, 110, 140, 10, first},
            {CTokenListDlg::kEventDescription, ControlKind::RadioButton, "Add token description", 171, 122,
             140, 10, next},
            {CTokenListDlg::kEventDescriptionAndSerial, ControlKind::RadioButton,
             "Add token description and serial #", 171, 134, 148, 10, next},
            {CTokenListDlg::kShowProductId, ControlKind::CheckBox, "Show Windows Product ID in events", 7,
             130, 150, 10, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
            {CTokenListDlg::kAdd, ControlKind::PushButton, "&Add", 7, 156, 50, 14, WS_TABSTOP},
            {CTokenListDlg::kDelete, ControlKind::PushButton, "&Delete", 61, 156, 50, 14, WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "&OK", 165, 178, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", 219, 178, 50, 14, WS_TABSTOP},
            {IDHELP, ControlKind::PushButton, "&Help", 273, 178, 50, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

// The value typed for a binding: the text with its NUL for a product ID, else the bytes of the hex text.
BOOL ValueOfSerial(DWORD type, const CString& serial, BYTE** value, int* length) {
    if (type == TOKEN_PRODUCT_ID) {
        // The terminating NUL counts as part of the value, so "ABC" gives 4 bytes. OnAdd searches
        // with the same length, so the NUL takes part in finding duplicates too.
        const size_t size = size_t(serial.GetLength()) + 1;
        *value = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (!*value)
            return FALSE;
        // The block comes from CoTaskMemAlloc, so a caller that does not hand it on has to release
        // it with CoTaskMemFree, as OnAdd does for a duplicate.
        std::memcpy(*value, static_cast<const char*>(serial), size);
        *length = int(size);
        return TRUE;
    }
    unsigned bytes = 0;
    if (!HexToBytes(serial, value, &bytes, TRUE))
        return FALSE;
    *length = int(bytes);
    return TRUE;
}

} // namespace

CTokenListDlg::CTokenListDlg(CWnd* parent) : CEngineDialog(tokenListTemplate(), parent) {
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP}, {}};
    MapNotify(kList, LVN_ITEMCHANGED, &CTokenListDlg::OnRowChanged);
    MapControl(kAdd, BN_CLICKED, &CTokenListDlg::OnAdd);
    MapControl(kDelete, BN_CLICKED, &CTokenListDlg::OnDelete);
    MapControl(IDHELP, BN_CLICKED, &CTokenListDlg::OnHelpButton);
}

BOOL CTokenListDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    int column = 0;
    List().InsertColumn(column++, LoadEngineString(kTypeColumn), LVCFMT_LEFT, 130);
    // Without the serial column the description moves from column 2 to column 1; FillList makes
    // the same distinction when it writes the cells.
    if (!m_readOnly)
        List().InsertColumn(column++, LoadEngineString(kSerialColumn), LVCFMT_LEFT, 150);
    List().InsertColumn(column, LoadEngineString(kDescriptionColumn), LVCFMT_LEFT, 180);
    corvane::engine_ui::RegisterEngineIcons();
    m_images.Create(16, 16, ILC_COLOR, 0, 0);
    // The order of adding sets the image index: 10258 is added second, gets index 1 and so becomes
    // the picture of TOKEN_PROCESSOR_SERIAL.
    for (UINT icon : kTypeIcons)
        m_images.Add(AfxLoadIcon(icon));
    List().SetImageList(&m_images, LVSIL_SMALL);
    FillList();
    CheckRadioButton(kFindAny, kFindEvery,
                     m_tokens.GetMatchMode() == CCardNumberList::kFindEveryType ? kFindEvery : kFindAny);
    // The event detail is an index into kEventRadios, so 2 checks kEventDescriptionAndSerial. A
    // value beyond the table leaves all three buttons unchecked.
    const DWORD detail = m_tokens.GetEventDetail();
    if (detail < std::size(kEventRadios))
        CheckRadioButton(kEventNone, kEventDescriptionAndSerial, kEventRadios[detail]);
    CheckDlgButton(kShowProductId,
                   (m_tokens.GetFlags() & CCardNumberList::kShowProductId) ? BST_CHECKED : BST_UNCHECKED);
    if (m_readOnly) {
        for (int id : {kEventNone, kEventDescription, kEventDescriptionAndSerial, kShowProductId, kFindAny,
                       kFindEvery})
            GetDlgItem(id)->EnableWindow(FALSE);
        // IDOK is cast so that the braced list has a single element type. With these buttons
        // hidden, the Cancel button is relabelled and serves to close the dialog.
        for (int id : {kAdd, kDelete, int(IDOK)}) {
            GetDlgItem(id)->EnableWindow(FALSE);
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        }
        SetDlgItemText(IDCANCEL, "Close");
    }
    if (m_tokens.IsEmpty()) {
        GetDlgItem(m_readOnly ? IDCANCEL : kAdd)->SetFocus();
        // FALSE tells the dialog manager that the focus has already been set; TRUE would move it
        // to the first tab stop, the empty list.
        return FALSE;
    }
    SelectRow(0);
    return TRUE;
}

// Rebuilds all rows from m_tokens. Row n must stay the nth binding, since OnDelete passes the
// selected row straight to RemoveAt.
void CTokenListDlg::FillList() {
    List().DeleteAllItems();
    int row = 0;
    for (BOOL more = m_tokens.MoveFirst(); more; more = m_tokens.MoveNext(), ++row) {
        const CCardNumber* binding = m_tokens.GetCurrent();
        const TypeRow* type = RowOfType(binding->GetType());
        List().InsertItem(row, type ? LoadEngineString(type->name) : "", type ? type->image : -1);
        // A list only shown may hold enciphered values: they are never shown.
        if (m_readOnly) {
            List().SetItemText(row, 1, binding->GetDescription());
            continue;
        }
        BYTE* value = nullptr;
        const int length = binding->GetSerial(&value);
        List().SetItemText(row, 1, TokenValueText(binding->GetType(), value, length));
        List().SetItemText(row, 2, binding->GetDescription());
    }
}

// A negative row only records that nothing is selected, which is the state after the last binding
// has been deleted. Otherwise the row is selected, scrolled into view and the list gets the focus.
void CTokenListDlg::SelectRow(int row) {
    m_selected = row;
    if (row < 0)
        return;
    List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    List().EnsureVisible(row, FALSE);
    List().SetFocus();
}

void CTokenListDlg::OnRowChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    constexpr UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
    // The list view also reports rows that lose their selection. Those reports lack the two bits
    // and are ignored, so m_selected keeps the last row that gained both selection and focus.
    if ((change->uNewState & chosen) == chosen)
        m_selected = change->iItem;
}

// Writes a clicked option into m_tokens immediately. A handled click returns TRUE and goes no
// further; everything else, including Add and Delete, goes on to the base class and its mapped
// handlers.
BOOL CTokenListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == kFindAny) {
            m_tokens.SetMatchMode(CCardNumberList::kFindAnyToken);
            GetDlgItem(kShowProductId)->EnableWindow(TRUE);
            return TRUE;
        }
        if (id == kFindEvery) {
            m_tokens.SetMatchMode(CCardNumberList::kFindEveryType);
            if (IsDlgButtonChecked(kShowProductId) == BST_CHECKED) {
                // Unchecking the box from code sends no click, so the flag in m_tokens has to be
                // cleared separately in the next step.
                CheckDlgButton(kShowProductId, BST_UNCHECKED);
                m_tokens.SetFlags(m_tokens.GetFlags() & ~CCardNumberList::kShowProductId);
            }
            GetDlgItem(kShowProductId)->EnableWindow(FALSE);
            return TRUE;
        }
        // The position of the button in kEventRadios is the stored value: id 10344 is found at
        // index 1, so the event detail becomes 1.
        for (DWORD detail = 0; detail < std::size(kEventRadios); ++detail)
            if (id == kEventRadios[detail]) {
                m_tokens.SetEventDetail(detail);
                return TRUE;
            }
        if (id == kShowProductId) {
            // Only the product ID bit is replaced; the other flag bits of the list are carried
            // over unchanged.
            const DWORD others = m_tokens.GetFlags() & ~CCardNumberList::kShowProductId;
            m_tokens.SetFlags(IsDlgButtonChecked(kShowProductId) == BST_CHECKED
                                  ? others | CCardNumberList::kShowProductId
                                  : others);
            return TRUE;
        }
    }
    return CEngineDialog::OnCommand(wParam, lParam);
}

// Runs the Add Token dialog, converts the entered serial to bytes and adds a binding unless the
// same type and value is already listed. A duplicate is not added; its existing row is selected
// instead.
void CTokenListDlg::OnAdd() {
    CAddTokenDlg add(this);
    if (add.DoModal() != IDOK)
        return;
    BYTE* value = nullptr;
    int length = 0;
    if (!ValueOfSerial(add.GetType(), add.GetSerial(), &value, &length))
        return;
    int existing = -1;
    if (m_tokens.Find(add.GetType(), value, length, &existing)) {
        // The value has not been given to a binding on this path, so it is released here.
        CoTaskMemFree(value);
        SelectRow(existing);
        return;
    }
    auto* binding = new CCardNumber;
    binding->Set(value, length, add.GetDescription(), add.GetType(), 0);
    if (!m_tokens.Add(binding)) {
        // A binding that the list did not accept still belongs to this method and is deleted here.
        delete binding;
        return;
    }
    FillList();
    // Selecting the last row relies on Add placing the new binding at the end of the list.
    SelectRow(m_tokens.GetCount() - 1);
}

void CTokenListDlg::OnDelete() {
    // The binding is removed before its row, and a refused removal leaves the row in place, so
    // list and control stay in step.
    if (m_selected < 0 || !m_tokens.RemoveAt(m_selected))
        return;
    List().DeleteItem(m_selected);
    const int count = m_tokens.GetCount();
    // The selection stays at the same position or moves up to the new last row: deleting row 2 of
    // 3 leaves 2 rows and selects min(2, 1) = 1, while deleting row 0 selects row 0 again.
    SelectRow(count == 0 ? -1 : std::min(m_selected, count - 1));
}

void CTokenListDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
