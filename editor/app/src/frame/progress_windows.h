// The two modeless progress windows: the vectorisation window follows tracing, the Zarn symbol build and the
// hint recalculation through named stages with a bar and a percentage; the font window moves a block while
// a TrueType font is built and written. Everything runs on the editor's one thread, so both draw into their
// windows' own images and show them at once.
#pragma once

#include "corvane/ui/dialog.h"

#include <memory>

// One of the vectorisation window's stage cells: a small framed field with its label.
class CStageCell : public CWnd {
public:
    void OnPaint() override;
};

class CVectorizeProgressDlg : public CDialog {
public:
    CVectorizeProgressDlg();
    ~CVectorizeProgressDlg() override;

    BOOL OnInitDialog() override;
    // Forgets every stage, as a new opening starts.
    void Reset();
    void SetTotal(int total) { m_total = total; }
    int GetTotal() const { return m_total; }
    int GetStage() const { return m_stage; }
    int GetLastPercent() const { return m_lastPercent; }

    void Preparing(int percent);
    void SettingContour(int index);
    void StageAContour(int index);
    void StageA(int percent);
    void StageB();
    void StageC();
    void StageDE(int percent, int which);
    void StageF();
    void StageG();
    void StageH();

    // Draws `percent` into the bar and the current stage's cell, red for "Preparing...", else blue.
    void DrawProgress(int percent, bool preparing);

private:
    // One call of a stage whose percentage is counter x 100 / (divisor x total).
    void CountedStage(int stage, const char* title, int divisor, bool resetAbove99);
    // A stage whose caller gives the percentage.
    void PercentStage(int percent, bool starts, int stage, const char* title);
    void StartStage(int stage, const char* title);
    // Draws `percent` cut down to a multiple of 5 when it moved by at least 5 since the last drawing.
    void StepBy5(int percent);
    void ShowPercent(int percent);

    int m_total = 0;
    int m_stage = 0;
    int m_lastDrawnStage = 0;
    int m_lastPercent = 0;
    SHORT m_counter = 0;
    BOOL m_restart = TRUE;
    SHORT m_lastBarWidth = 0;
    std::unique_ptr<CWnd> m_bar;
    std::unique_ptr<CStageCell> m_cells[9];
};

class CFontProgressDlg : public CDialog {
public:
    CFontProgressDlg();
    ~CFontProgressDlg() override;

    BOOL OnInitDialog() override;
    // Moves the block one slot to the right (back to the first after the tenth).
    void Step();
    int GetCounter() const { return m_counter; }
    RECT GetBlockArea() const { return m_block; }
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    RECT m_block{0, 0, 0, 0};
    int m_counter = 0;
    std::unique_ptr<CWnd> m_area;
};
