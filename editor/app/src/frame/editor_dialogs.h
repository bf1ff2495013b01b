// The About box and the New bitmap dialog.
#pragma once

#include "corvane/ui/dialog.h"
#include "corvane/ui/gdi.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;

private:
    CFont m_font;
};

// The size of a new blank bitmap, each side 50 to 9000 pixels.
class CNewBitmapDlg : public CDialog {
public:
    CNewBitmapDlg();
    void DoDataExchange(CDataExchange* dx) override;

    int m_nHeight = 200;
    int m_nWidth = 350;
};
