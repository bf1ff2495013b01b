/*
 * Lays out two dialogs as static templates and fills them at run time. The constructors only hand
 * a template to CDialog; the rest waits until the controls exist. OnFileNew sets the two sizes
 * before DoModal and reads them back after OK.
 */
#include "frame/editor_dialogs.h"

#include "corvane/ui/data_exchange.h"
#include "corvane/ui/stock_icons.h"
#include "frame/resource_ids.h"

namespace {

const DialogTemplate kAboutTemplate{
    IDD_ABOUTBOX,
    "About DMK Editor",
    217,
    62,
    {{IDC_ABOUT_ICON, ControlKind::Icon, "", 11, 17, 20, 20},
     {IDC_ABOUT_TEXT, ControlKind::Static, "DMK Editor Version 2.3", 40, 10, 170, 8},
     {-1, ControlKind::Static, "Corvane inkmark editor", 40, 25, 170, 8},
     {IDOK, ControlKind::DefPushButton, "OK", 83, 41, 50, 14, WS_TABSTOP}}};

const DialogTemplate kNewBitmapTemplate{
    IDD_NEW_BITMAP,
    "New bitmap",
    150,
    66,
    {{-1, ControlKind::Static, "Height in pixels:", 7, 9, 60, 8},
     {IDC_NEW_HEIGHT, ControlKind::Edit, "", 70, 7, 40, 12, WS_TABSTOP | ES_NUMBER},
     {-1, ControlKind::Static, "Width in pixels:", 7, 27, 60, 8},
     {IDC_NEW_WIDTH, ControlKind::Edit, "", 70, 25, 40, 12, WS_TABSTOP | ES_NUMBER},
     {IDOK, ControlKind::DefPushButton, "OK", 21, 45, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 79, 45, 50, 14, WS_TABSTOP}}};

} // namespace

CAboutDlg::CAboutDlg() : CDialog(kAboutTemplate) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIconById(GetDlgItem(IDC_ABOUT_ICON), IDR_MAINFRAME);
    // The font is a member because the control goes on using it after this call.
    SetAboutNoticeFont(GetDlgItem(IDC_ABOUT_TEXT), m_font);
    return TRUE;
}

CNewBitmapDlg::CNewBitmapDlg() : CDialog(kNewBitmapTemplate) {}

void CNewBitmapDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_NEW_HEIGHT, m_nHeight);
    // Each range check directly follows its own field's exchange, so a refusal points at that
    // field: 49 is refused, 50 and 9000 pass.
    DDV_MinMaxInt(dx, m_nHeight, 50, 9000);
    DDX_Text(dx, IDC_NEW_WIDTH, m_nWidth);
    DDV_MinMaxInt(dx, m_nWidth, 50, 9000);
}
