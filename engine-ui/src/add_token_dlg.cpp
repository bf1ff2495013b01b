/*
 * Asks for a token's type, serial number and description. The serial number can be typed, read
 * from this computer or taken from a processor serial file; the last two both end in ShowSerial.
 * m_type follows the combo and decides which reader runs and how strictly OnOK checks the serial
 * number. OnOK first takes the texts from the edits and ends the dialog only when the serial
 * number passes.
 */
#include "corvane/com/memory.h"
#include "corvane/engine/hex_text.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_readers.h"
#include "corvane/ui/data_exchange.h"
#include "token_dialogs.h"

namespace ids = corvane::engine::ids;
using corvane::engine_ui::CEngineDialog;

namespace {

constexpr UINT kSerialEmpty = 61666;
constexpr UINT kSerialOddLength = 61667;
constexpr UINT kSerialNotHex = 61668;
// The combo's items in order, with the type each stands for.
constexpr const char* kItems[] = {"Windows Product ID", "Smartcard Serial #", "eToken ID",
                                  "Processor Serial Number", "PSN-Demo"};
// Must keep the order of kItems. The combo has no CBS_SORT style, so its row number indexes both
// arrays: row 2 is "eToken ID" here and TOKEN_ETOKEN there.
constexpr DWORD kItemTypes[] = {TOKEN_PRODUCT_ID, TOKEN_SMARTCARD, TOKEN_ETOKEN, TOKEN_PROCESSOR_SERIAL,
                                TOKEN_PSN_DEMO};
// The processor serial number's index in both arrays; it must move with that entry, since it
// decides when "Get from File" is enabled.
constexpr int kProcessorSerialItem = 3;
// Popup contexts of the combo by item: 18012 product ID, 18013 smart card, 18014 eToken, 18015 processor
// serial number, 18016 demo.
constexpr UINT kFirstTypePopup = 18012;

DialogTemplate addTokenTemplate() {
    return DialogTemplate{
        CAddTokenDlg::kTemplateId,
        "Add  Token",
        240,
        112,
        {
            {IDC_STATIC, ControlKind::GroupBox, "&Token Type", 7, 4, 226, 30},
            {CAddTokenDlg::kTypeCombo, ControlKind::ComboBox, "", 14, 15, 100, 80,
             CBS_DROPDOWNLIST | WS_TABSTOP},
            {CAddTokenDlg::kGetLocal, ControlKind::PushButton, "&Get Local #", 120, 14, 50, 14, WS_TABSTOP},
            {CAddTokenDlg::kFromFile, ControlKind::PushButton, "Get from &File...", 174, 14, 55, 14,
             WS_TABSTOP},
            {IDC_STATIC, ControlKind::Static, "Token &Serial #", 7, 42, 60, 8},
            {CAddTokenDlg::kSerialEdit, ControlKind::Edit, "", 70, 40, 163, 12, ES_AUTOHSCROLL | WS_TABSTOP},
            {IDC_STATIC, ControlKind::Static, "&Description", 7, 62, 60, 8},
            {CAddTokenDlg::kDescriptionEdit, ControlKind::Edit, "", 70, 60, 163, 12,
             ES_AUTOHSCROLL | WS_TABSTOP},
            {IDOK, ControlKind::DefPushButton, "OK", 75, 90, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 129, 90, 50, 14, WS_TABSTOP},
            {IDHELP, ControlKind::PushButton, "&Help", 183, 90, 50, 14, WS_TABSTOP},
        },
        WS_EX_CONTEXTHELP};
}

// This computer's token of `type` as shown; the reason's string id, or 0, when it cannot be read.
BOOL ReadLocalToken(DWORD type, CString& shown, int& reasonId) {
    // Starts null so that the CoTaskMemFree at the end does nothing when no reader has supplied a
    // buffer.
    BYTE* value = nullptr;
    int length = 0;
    // The product ID and demo readers report a DWORD length, the others an int; the former is
    // copied into length so that the conversion below needs only one.
    DWORD textLength = 0;
    BOOL read = FALSE;
    // A type that no case handles leaves both read and this at 0, and OnGetLocal then shows no
    // message.
    reasonId = 0;
    // The readers the machine check asks.
    const corvane::engine::TokenReaders& readers = corvane::engine::CurrentTokenSources().readers;
    switch (type) {
    case TOKEN_PRODUCT_ID:
        // This reader and the demo one give no reason of their own, so a fixed message id is set
        // when they fail.
        read = readers.productId(&value, &textLength);
        length = int(textLength);
        if (!read)
            reasonId = int(ids::kCantGetProductId);
        break;
    case TOKEN_PROCESSOR_SERIAL:
        read = readers.processorSerial(&value, &length, &reasonId, TRUE);
        break;
    case TOKEN_SMARTCARD:
        read = readers.smartcard(&value, &length, &reasonId);
        break;
    case TOKEN_ETOKEN:
        read = readers.eToken(&value, &length, &reasonId);
        break;
    case TOKEN_PSN_DEMO:
        read = readers.psnDemo(&value, &textLength);
        length = int(textLength);
        if (!read)
            reasonId = int(ids::kCantGetPsnDemo);
        break;
    }
    if (read)
        shown = TokenValueText(type, value, length);
    // The value is task memory owned by this function. It is freed after a failed read too, and
    // only once the shown text has been made from it.
    CoTaskMemFree(value);
    return read;
}

} // namespace

CAddTokenDlg::CAddTokenDlg(CWnd* parent) : CEngineDialog(addTokenTemplate(), parent) {
    // F1 opens the topic with the template's number; the three buttons give no popup, and no
    // control is without a tooltip.
    m_help = {kTemplateId, {IDOK, IDCANCEL, IDHELP}, {}};
    MapControl(kTypeCombo, CBN_SELCHANGE, &CAddTokenDlg::OnTypeChanged);
    MapControl(kSerialEdit, EN_KILLFOCUS, &CAddTokenDlg::OnLeaveEdit);
    MapControl(kDescriptionEdit, EN_KILLFOCUS, &CAddTokenDlg::OnLeaveEdit);
    MapControl(kGetLocal, BN_CLICKED, &CAddTokenDlg::OnGetLocal);
    MapControl(kFromFile, BN_CLICKED, &CAddTokenDlg::OnFromFile);
    MapControl(IDHELP, BN_CLICKED, &CAddTokenDlg::OnHelpButton);
}

DWORD CAddTokenDlg::TypeOfItem(int item) {
    // A combo without a selection reports -1, which becomes the product ID, as does an index past
    // the end.
    return item >= 0 && size_t(item) < std::size(kItemTypes) ? kItemTypes[item] : TOKEN_PRODUCT_ID;
}

BOOL CAddTokenDlg::OnInitDialog() {
    CEngineDialog::OnInitDialog();
    EnableToolTips(TRUE);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kTypeCombo));
    for (const char* item : kItems)
        combo->AddString(item);
    combo->SetCurSel(0);
    // SetCurSel sends no CBN_SELCHANGE, so OnTypeChanged does not run here; the type and the file
    // button are set by hand to match item 0.
    m_type = TOKEN_PRODUCT_ID;
    GetDlgItem(kFromFile)->EnableWindow(FALSE);
    return TRUE;
}

void CAddTokenDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, kDescriptionEdit, m_description);
    DDX_Text(dx, kSerialEdit, m_serial);
}

// Gives the combo a popup for its current item: item 3 gives 18012 + 3 = 18015, and no selection
// gives 18012. Other controls use their own id.
UINT CAddTokenDlg::PopupContext(int id) {
    if (id != kTypeCombo)
        return UINT(id);
    const int item = static_cast<CComboBox*>(GetDlgItem(kTypeCombo))->GetCurSel();
    return kFirstTypePopup + UINT(item < 0 ? 0 : item);
}

void CAddTokenDlg::OnTypeChanged() {
    const int item = static_cast<CComboBox*>(GetDlgItem(kTypeCombo))->GetCurSel();
    m_type = TypeOfItem(item);
    GetDlgItem(kFromFile)->EnableWindow(item == kProcessorSerialItem);
}

void CAddTokenDlg::OnLeaveEdit() {
    // Leaving either edit takes both texts, since DoDataExchange moves the two together.
    UpdateData(TRUE);
}

void CAddTokenDlg::ShowSerial(const CString& serial) {
    // The member and the edit are set together, so m_serial is current without an exchange.
    m_serial = serial;
    SetDlgItemText(kSerialEdit, m_serial);
    GetDlgItem(kSerialEdit)->SetFocus();
}

void CAddTokenDlg::OnGetLocal() {
    CString shown;
    int reasonId = 0;
    // A failed read leaves the typed serial number untouched.
    if (ReadLocalToken(m_type, shown, reasonId))
        ShowSerial(shown);
    else if (reasonId)
        EngineMessageBox(UINT(reasonId), this, MB_ICONSTOP);
}

void CAddTokenDlg::OnFromFile() {
    CAddProcessorSerialDlg file(this);
    if (file.DoModal() == IDOK)
        ShowSerial(file.GetSerial());
}

void CAddTokenDlg::OnOK() {
    // Pressing Enter runs OK without moving the focus, so OnLeaveEdit may not have seen the latest
    // typing.
    if (!UpdateData(TRUE))
        return;
    // The first check that fails picks the one message shown. A product ID only has to be
    // non-empty; the other types need whole hex bytes: "1A2" is refused for its odd length, "1A2G"
    // passes that check and is refused for the G.
    UINT refusal = 0;
    if (m_serial.IsEmpty())
        refusal = kSerialEmpty;
    else if (m_type != TOKEN_PRODUCT_ID && m_serial.GetLength() % 2)
        refusal = kSerialOddLength;
    else if (m_type != TOKEN_PRODUCT_ID && !IsHexString(m_serial))
        refusal = kSerialNotHex;
    if (refusal) {
        EngineMessageBox(refusal, this, MB_ICONSTOP);
        GetDlgItem(kSerialEdit)->SetFocus();
        return;
    }
    EndDialog(IDOK);
}

void CAddTokenDlg::OnHelpButton() {
    EngineWinHelp(this, HELP_CONTEXT, kTemplateId);
}
