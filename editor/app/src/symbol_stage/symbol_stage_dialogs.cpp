/*
 * Builds three modal-style dialogs from in-memory templates and moves their values between the
 * controls and public fields that the caller fills before showing a dialog and reads afterwards.
 * The two numeric dialogs do this through data exchange, pairing a transfer with a range check.
 * The direction dialog has no exchange step: its click handlers write the flags and then redraw
 * the buttons from them.
 */
#include "symbol_stage/symbol_stage_dialogs.h"

#include "corvane/ui/data_exchange.h"
#include "frame/resource_ids.h"

namespace {

// The label has the id -1 because no code looks it up; the edit box needs a real id, as
// DoDataExchange finds it by that.
const DialogTemplate kSeparationFactorTemplate{
    IDD_SEPARATION_FACTOR,
    "Separation factor",
    150,
    56,
    {{-1, ControlKind::Static, "Factor:", 10, 12, 30, 8},
     {IDC_SEPARATION_FACTOR, ControlKind::Edit, "", 45, 10, 50, 12, WS_TABSTOP},
     {IDOK, ControlKind::DefPushButton, "OK", 21, 34, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 79, 34, 50, 14, WS_TABSTOP}}};

const DialogTemplate kContourDirectionTemplate{
    IDD_CONTOUR_DIRECTION,
    "Toggle contour direction",
    150,
    76,
    {{-1, ControlKind::GroupBox, "Direction", 7, 5, 136, 40},
     {IDC_DIRECTION_CW, ControlKind::RadioButton, "CW", 20, 20, 40, 10, WS_TABSTOP},
     {IDC_DIRECTION_CCW, ControlKind::RadioButton, "CCW", 80, 20, 40, 10, WS_TABSTOP},
     {IDOK, ControlKind::DefPushButton, "OK", 21, 54, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 79, 54, 50, 14, WS_TABSTOP}}};

const DialogTemplate kTestingTemplate{
    IDD_TESTING,
    "Testing",
    150,
    96,
    {{-1, ControlKind::Static, "Left", 10, 10, 30, 8},
     {IDC_TESTING_LEFT, ControlKind::Edit, "", 45, 8, 50, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Top", 10, 26, 30, 8},
     {IDC_TESTING_TOP, ControlKind::Edit, "", 45, 24, 50, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Bottom", 10, 42, 30, 8},
     {IDC_TESTING_BOTTOM, ControlKind::Edit, "", 45, 40, 50, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Right", 10, 58, 30, 8},
     {IDC_TESTING_RIGHT, ControlKind::Edit, "", 45, 56, 50, 12, WS_TABSTOP},
     {IDOK, ControlKind::DefPushButton, "OK", 21, 76, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 79, 76, 50, 14, WS_TABSTOP}}};

constexpr float kLargestSeparation = 10;
constexpr long kLargestTestingValue = 10000;

} // namespace

CSeparationFactorDlg::CSeparationFactorDlg() : CDialog(kSeparationFactorTemplate) {}

// The range check comes straight after the transfer because it tests the value that has just been
// read and reports against that edit box. Both ends count as valid, so 0 and 10 are accepted.
void CSeparationFactorDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_SEPARATION_FACTOR, m_factor);
    DDV_MinMaxFloat(dx, m_factor, 0, kLargestSeparation);
}

CContourDirectionDlg::CContourDirectionDlg() : CDialog(kContourDirectionTemplate) {
    MapControl(IDC_DIRECTION_CCW, BN_CLICKED, &CContourDirectionDlg::OnCounterClockwise);
    MapControl(IDC_DIRECTION_CW, BN_CLICKED, &CContourDirectionDlg::OnClockwise);
}

// The base class goes first so that the buttons exist in their initial state before the caller's
// flags are shown on them.
BOOL CContourDirectionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowChecks();
    return TRUE;
}

// The two flags are shown independently, so a caller that leaves both FALSE gets two unchecked
// buttons.
void CContourDirectionDlg::ShowChecks() {
    CheckDlgButton(IDC_DIRECTION_CW, m_clockwise ? 1 : 0);
    CheckDlgButton(IDC_DIRECTION_CCW, m_counterClockwise ? 1 : 0);
}

// The flags change at the click, not at OK, and nothing here puts them back on Cancel.
void CContourDirectionDlg::OnClockwise() {
    m_clockwise = TRUE;
    m_counterClockwise = FALSE;
    ShowChecks();
}

void CContourDirectionDlg::OnCounterClockwise() {
    m_clockwise = FALSE;
    m_counterClockwise = TRUE;
    ShowChecks();
}

CTestingDlg::CTestingDlg() : CDialog(kTestingTemplate) {}

// The four numbers are checked one by one against 0 to 10000. Nothing compares left with right or
// top with bottom, so a reversed rectangle passes.
void CTestingDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_TESTING_BOTTOM, m_bottom);
    DDV_MinMaxLong(dx, m_bottom, 0, kLargestTestingValue);
    DDX_Text(dx, IDC_TESTING_LEFT, m_left);
    DDV_MinMaxLong(dx, m_left, 0, kLargestTestingValue);
    DDX_Text(dx, IDC_TESTING_RIGHT, m_right);
    DDV_MinMaxLong(dx, m_right, 0, kLargestTestingValue);
    DDX_Text(dx, IDC_TESTING_TOP, m_top);
    DDV_MinMaxLong(dx, m_top, 0, kLargestTestingValue);
}
