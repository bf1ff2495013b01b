// The symbol view's three small dialogs: the preview's separation factor, a contour's direction, and the
// rectangle the preview shape is drawn into for testing.
#pragma once

#include "corvane/ui/dialog.h"

// The separation factor of the fill and the preview shape, 0 to 10 bitmap pixels.
class CSeparationFactorDlg : public CDialog {
public:
    CSeparationFactorDlg();
    void DoDataExchange(CDataExchange* dx) override;

    float m_factor = 0;
};

// Clockwise or counter-clockwise: the caller sets both flags, the buttons show them and a click sets one
// and clears the other.
class CContourDirectionDlg : public CDialog {
public:
    CContourDirectionDlg();
    BOOL OnInitDialog() override;
    void OnClockwise();
    void OnCounterClockwise();

    BOOL m_clockwise = FALSE;
    BOOL m_counterClockwise = FALSE;

private:
    void ShowChecks();
};

// Four numbers of a rectangle, each 0 to 10000.
class CTestingDlg : public CDialog {
public:
    CTestingDlg();
    void DoDataExchange(CDataExchange* dx) override;

    long m_bottom = 0;
    long m_left = 0;
    long m_right = 0;
    long m_top = 0;
};
