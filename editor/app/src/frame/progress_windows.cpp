// The vectorisation and font progress windows.
#include "frame/progress_windows.h"

#include "corvane/ui/dc.h"
#include "frame/resource_ids.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

// Entry i belongs to stage i + 1, here and in the label table below, so both must keep the same
// order. DrawProgress finds the cell of a stage as m_cells[stage - 1].
constexpr int kCellIds[9] = {
    IDC_STAGE_LINES,   IDC_STAGE_SYMBOL,           IDC_STAGE_GUIDELINES, IDC_STAGE_STEMS,  IDC_STAGE_X_STEMS,
    IDC_STAGE_Y_STEMS, IDC_STAGE_CURVE_GUIDELINES, IDC_STAGE_GRID,       IDC_STAGE_IN_GRID};
constexpr const char* kCellLabels[9] = {"lns",   "sym",    "gdln", "stm",   "x stm",
                                        "y stm", "c gdln", "grd",  "in grd"};

DialogTemplate VectorizeTemplate() {
    DialogTemplate t{IDD_VECTORIZE_PROGRESS,
                     "",
                     212,
                     56,
                     {{IDC_PROGRESS_TITLE, ControlKind::Static, "", 7, 4, 120, 9},
                      {IDC_PROGRESS_PERCENT, ControlKind::Static, "", 150, 4, 55, 9, SS_RIGHT},
                      {IDC_PROGRESS_BAR, ControlKind::Custom, "", 7, 16, 198, 12}}};
    // Cells are 21 wide and start every 22 units, which leaves a gap of 1. The first starts at 7
    // and the ninth at 7 + 176 = 183, so the row ends at 204, inside the width of 212.
    for (int i = 0; i < 9; ++i)
        t.items.push_back({kCellIds[i], ControlKind::Custom, "", 7 + 22 * i, 40, 21, 11});
    // A bare popup has no caption, so the stage name is shown by a static text inside the window
    // instead.
    t.style = WS_POPUP;
    return t;
}

DialogTemplate FontTemplate() {
    DialogTemplate t{IDD_FONT_PROGRESS,
                     "",
                     140,
                     40,
                     {{IDC_FONT_PROGRESS_AREA, ControlKind::Custom, "", 0, 0, 140, 40},
                      {IDC_FONT_PROGRESS_TEXT, ControlKind::Static, "Creating a True Type Font...", 10, 6,
                       120, 9, SS_CENTER}}};
    t.style = WS_POPUP;
    return t;
}

// A short pause once a stage is complete, so that its full bar is seen.
void PauseAtTheEnd() {
    // This blocks the calling thread, so each completed stage adds 30 ms to the work being
    // followed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

} // namespace

// Paints only the ground, frame and label. The marks made by DrawProgress are not recorded in the
// cell, so a full repaint brings back a bare cell.
void CStageCell::OnPaint() {
    CPaintDC dc(this);
    RECT area;
    GetClientRect(&area);
    dc.FillSolidRect(&area, RGB(240, 240, 240));
    CPen frame(PS_SOLID, 1, RGB(128, 128, 128));
    dc.SelectObject(&frame);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&area);
    CFont label;
    // A negative height asks for characters 10 pixels high, without counting the internal leading.
    label.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "MS Sans Serif");
    dc.SelectObject(&label);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(GetWindowTextString(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

namespace {

// The vectorisation window's bar: a sunken black frame.
class ProgressBarArea : public CWnd {
public:
    // Paints the bar empty. StartStage relies on this to wipe the fill of the stage before.
    void OnPaint() override {
        CPaintDC dc(this);
        RECT area;
        GetClientRect(&area);
        dc.FillSolidRect(&area, RGB(255, 255, 255));
        dc.SelectStockObject(BLACK_PEN);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&area);
    }
};

} // namespace

CVectorizeProgressDlg::CVectorizeProgressDlg() : CDialog(VectorizeTemplate()) {}

CVectorizeProgressDlg::~CVectorizeProgressDlg() = default;

BOOL CVectorizeProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // New child objects are made for each window, since the dialog object may be opened many
    // times. Subclassing routes the painting of the template's custom controls to these classes.
    m_bar = std::make_unique<ProgressBarArea>();
    m_bar->SubclassDlgItem(IDC_PROGRESS_BAR, this);
    for (int i = 0; i < 9; ++i) {
        m_cells[i] = std::make_unique<CStageCell>();
        m_cells[i]->SubclassDlgItem(kCellIds[i], this);
        // The label is kept as the window text, which CStageCell::OnPaint reads back.
        m_cells[i]->SetWindowText(kCellLabels[i]);
    }
    CenterWindow();
    return TRUE;
}

// A total of 0 makes the counted stages show only their names until SetTotal is called. m_restart
// is set so that the first 0 % of stage D or E opens that stage.
void CVectorizeProgressDlg::Reset() {
    m_restart = TRUE;
    m_lastPercent = 0;
    m_counter = 0;
    m_total = 0;
    m_lastBarWidth = 0;
    m_stage = 0;
    m_lastDrawnStage = 0;
}

void CVectorizeProgressDlg::DrawProgress(int percent, bool preparing) {
    if (!m_bar || !m_bar->GetSafeWidget())
        return;
    CBrush brush(preparing ? RGB(255, 0, 0) : RGB(0, 0, 255));
    RECT bar;
    m_bar->GetClientRect(&bar);
    // Integer share of the client width: 45 % of 300 pixels gives 135.
    const int barWidth = percent * (bar.right - bar.left) / 100;
    {
        // The inner block releases the device context before the brush selected into it is
        // destroyed and before the window is updated.
        CClientDC dc(m_bar.get());
        dc.SelectObject(&brush);
        dc.SelectStockObject(NULL_PEN);
        // Starting at 1,1 with no pen keeps the fill off the black frame that OnPaint drew.
        dc.Rectangle(1, 1, barWidth, bar.bottom);
    }
    m_bar->UpdateWindow();
    // Stage 0 means that no stage has begun; then only the bar is drawn.
    if (m_stage >= 1 && m_stage <= 9 && m_cells[m_stage - 1]) {
        CStageCell& cell = *m_cells[m_stage - 1];
        RECT area;
        cell.GetClientRect(&area);
        CBrush red(RGB(255, 0, 0));
        {
            CClientDC dc(&cell);
            dc.SelectStockObject(NULL_PEN);
            dc.SelectObject(&red);
            // The XOR is done once, at the first drawing of a stage, because a second one would
            // undo it. It turns the ground from (240, 240, 240) into (15, 240, 240), which marks
            // the cell as begun.
            if (m_stage != m_lastDrawnStage) {
                dc.SetROP2(R2_XORPEN);
                dc.Rectangle(&area);
            }
            // The AND turns the finished part from (15, 240, 240) into (15, 0, 0). Repeating it
            // changes nothing, so each call can cover the part again from the left edge.
            dc.SetROP2(R2_MASKPEN);
            dc.Rectangle(area.left, area.top, percent * (area.right - area.left) / 100, area.bottom);
        }
        cell.UpdateWindow();
    }
    m_lastBarWidth = SHORT(barWidth);
    m_lastDrawnStage = m_stage;
}

// The text is painted at once instead of waiting for the message loop to deliver the paint
// message.
void CVectorizeProgressDlg::ShowPercent(int percent) {
    SetDlgItemText(IDC_PROGRESS_PERCENT, (std::to_string(percent) + " %").c_str());
    if (CWnd* text = GetDlgItem(IDC_PROGRESS_PERCENT))
        text->UpdateWindow();
}

// Sets the stage but leaves m_lastDrawnStage alone, so the next DrawProgress sees the difference
// and marks the new cell. Callers draw the first percentage themselves.
void CVectorizeProgressDlg::StartStage(int stage, const char* title) {
    m_stage = stage;
    // The upper part of the window (title and bar) starts again; the stage cells keep their marks.
    if (m_bar)
        m_bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    SetDlgItemText(IDC_PROGRESS_TITLE, title);
    if (CWnd* text = GetDlgItem(IDC_PROGRESS_TITLE))
        text->UpdateWindow();
}

// With 10 drawn last, 14 is ignored and 17 is drawn as 15, after which the next drawing comes at
// 20. A percentage that falls back is ignored as well.
void CVectorizeProgressDlg::StepBy5(int percent) {
    if (percent - m_lastPercent < 5)
        return;
    percent -= percent % 5;
    DrawProgress(percent, false);
    ShowPercent(percent);
    m_lastPercent = percent;
}

// The counter is shared by the counted stages, and a value of 1 is what opens a stage. A stage
// must therefore reach 100 %, after divisor x total calls, before the next one begins.
void CVectorizeProgressDlg::CountedStage(int stage, const char* title, int divisor, bool resetAbove99) {
    // Without a count to measure against there is no percentage to show; the stage is only named.
    if (m_total <= 0) {
        // The stage number is compared so that repeated calls do not redraw the title. The counter
        // stays untouched here.
        if (m_stage != stage)
            StartStage(stage, title);
        return;
    }
    ++m_counter;
    // With a total of 20 and a divisor of 2, call 1 gives 100 / 40 = 2 and call 40 gives 100. The
    // check above keeps the divisor of this division from being 0.
    int percent = m_counter * 100 / (divisor * m_total);
    // Clears the counter even when the step test below returns early, so the next call opens the
    // stage anew.
    if (resetAbove99 && percent > 99)
        m_counter = 0;
    if (m_counter == 1) {
        StartStage(stage, title);
        DrawProgress(percent, false);
        ShowPercent(percent);
        // The first value is kept unrounded. With a total of 26 and a divisor of 1, call 1 draws
        // 3, call 2 (7) is skipped, and call 3 (11) is drawn as 10.
        m_lastPercent = percent;
    } else {
        if (percent - m_lastPercent < 5)
            return;
        percent -= percent % 5;
        DrawProgress(percent, false);
        ShowPercent(percent);
        m_lastPercent = percent;
    }
    // A total of 1 with a divisor of 1 gets here on its first call, so the stage opens and
    // completes at once.
    if (percent >= 100) {
        PauseAtTheEnd();
        m_lastPercent = 0;
        m_counter = 0;
    }
}

// Draws values as they come, without rounding, once they have grown by at least 5. Starting from
// 0, a first value of 5 to 9 names the stage and selects cell 1; later values keep both.
void CVectorizeProgressDlg::Preparing(int percent) {
    if (percent == 0 || percent - m_lastPercent <= 4)
        return;
    if (percent < 10) {
        m_stage = 1;
        SetDlgItemText(IDC_PROGRESS_TITLE, "Preparing...");
    }
    DrawProgress(percent, true);
    ShowPercent(percent);
    m_lastPercent = percent;
    if (percent > 99) {
        PauseAtTheEnd();
        // The next stage measures its steps from 0 again; a leftover 100 would hold back its
        // drawings.
        m_lastPercent = 0;
    }
}

// Contours are numbered from 0 by the caller and from 1 on screen, so index 0 shows "contour 1".
// The text takes the place of the percentage, and the bar does not move.
void CVectorizeProgressDlg::SettingContour(int index) {
    if (index == 0)
        SetDlgItemText(IDC_PROGRESS_TITLE, "Setting...");
    SetDlgItemText(IDC_PROGRESS_PERCENT, ("contour " + std::to_string(index + 1)).c_str());
}

void CVectorizeProgressDlg::StageAContour(int index) {
    if (index == 0)
        SetDlgItemText(IDC_PROGRESS_TITLE, "Stage A...");
    SetDlgItemText(IDC_PROGRESS_PERCENT, ("contour " + std::to_string(index + 1)).c_str());
}

// Opening a stage draws its percentage at once, even 0; later calls go through the steps of 5.
void CVectorizeProgressDlg::PercentStage(int percent, bool starts, int stage, const char* title) {
    if (starts) {
        StartStage(stage, title);
        DrawProgress(percent, false);
        ShowPercent(percent);
        m_lastPercent = percent;
    } else
        StepBy5(percent);
}

// Only a report of exactly 0 opens the stage, so the caller has to begin with it.
void CVectorizeProgressDlg::StageA(int percent) {
    PercentStage(percent, percent == 0, 2, "Stage A...");
    if (percent >= 100) {
        PauseAtTheEnd();
        m_lastPercent = 0;
    }
}

// A caller may report 0 several times within one run. Only the first opens the stage; the others
// fall through to StepBy5, which ignores them. Reaching 100 allows the next opening, so D can be
// followed by E or by another D.
void CVectorizeProgressDlg::StageDE(int percent, int which) {
    const bool starts = percent == 0 && m_restart;
    if (starts)
        m_restart = FALSE;
    PercentStage(percent, starts, which ? 6 : 5, which ? "Stage E..." : "Stage D...");
    if (percent >= 100) {
        PauseAtTheEnd();
        m_restart = TRUE;
        m_lastPercent = 0;
    }
}

// Complete after one call per unit of the total.
void CVectorizeProgressDlg::StageB() {
    CountedStage(3, "Stage B...", 1, false);
}

// Complete after two calls per unit: a total of 30 takes 60 calls.
void CVectorizeProgressDlg::StageC() {
    CountedStage(4, "Stage C...", 2, false);
}

// Takes two calls per unit as stage C does, but also clears the counter as soon as the percentage
// passes 99.
void CVectorizeProgressDlg::StageF() {
    CountedStage(7, "Stage F...", 2, true);
}

void CVectorizeProgressDlg::StageG() {
    CountedStage(8, "Stage G...", 1, false);
}

// Uses the last cell, stage 9.
void CVectorizeProgressDlg::StageH() {
    CountedStage(9, "Stage H...", 1, false);
}

namespace {

// The font window's client area, where the block moves.
class FontProgressArea : public CWnd {
public:
    void OnPaint() override {
        CPaintDC dc(this);
        RECT area;
        GetClientRect(&area);
        dc.FillSolidRect(&area, RGB(240, 240, 240));
    }
};

// A private window message that asks for one step, an alternative to calling Step directly.
constexpr UINT kStepMessage = WM_USER + 5;

} // namespace

CFontProgressDlg::CFontProgressDlg() : CDialog(FontTemplate()) {}

CFontProgressDlg::~CFontProgressDlg() = default;

BOOL CFontProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_area = std::make_unique<FontProgressArea>();
    m_area->SubclassDlgItem(IDC_FONT_PROGRESS_AREA, this);
    // A reopened window starts at the first slot with nothing to erase.
    m_counter = 0;
    RECT client;
    m_area->GetClientRect(&client);
    const LONG w = client.right, h = client.bottom;
    // A client area of 280 x 70 gives left 56, top 70 - 20 = 50, right 280 - 46 = 234 and bottom
    // 70 - 10 = 60.
    m_block = {w / 5, h - 2 * h / 7, w - w / 6, h - h / 7};
    CenterWindow();
    return TRUE;
}

void CFontProgressDlg::Step() {
    if (!m_area || !m_area->GetSafeWidget())
        return;
    const int slot = m_counter % 10;
    // Integer division: a track 178 wide gives slots of 17, and the last 8 pixels stay unused.
    const LONG slotWidth = (m_block.right - m_block.left) / 10;
    const auto fill = [&](CDC& dc, int k) {
        dc.Rectangle(m_block.left + k * slotWidth, m_block.top, m_block.left + (k + 1) * slotWidth,
                     m_block.bottom);
    };
    {
        CClientDC dc(m_area.get());
        CBrush cyan(RGB(0, 255, 255));
        // XOR makes drawing and erasing the same operation, provided that both use the same
        // rectangle and brush. Cyan over (240, 240, 240) shows as (240, 15, 15), and a second pass
        // restores the ground.
        dc.SetROP2(R2_XORPEN);
        dc.SelectObject(&cyan);
        dc.SelectStockObject(NULL_PEN);
        fill(dc, slot);
        // The block drawn one slot back is drawn again, which removes it.
        if (m_counter > 0)
            fill(dc, slot == 0 ? 9 : slot - 1);
    }
    m_area->UpdateWindow();
    ++m_counter;
}

// Any timer of this window moves the block, since the id is not checked.
void CFontProgressDlg::OnTimer(UINT_PTR id) {
    Step();
    CDialog::OnTimer(id);
}

// The step message is answered here with 0 and does not reach the base class.
LRESULT CFontProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kStepMessage) {
        Step();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CFontProgressDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == kStepMessage)
        Step();
    return CDialog::PreTranslateMessage(msg);
}
