// The control's About dialog, and the one call that shows it.
#pragma once

#include "corvane/ui/dialog.h"
#include "corvane/ui/gdi.h"

class CVexelAboutDlg : public CDialog {
public:
    enum { IDD = 207 };
    static constexpr int IDC_NOTICE = 213;
    static constexpr int IDC_ICON = 214;
    static constexpr UINT IDI_CONTROL = 1; // the module's own icon

    explicit CVexelAboutDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

private:
    CFont m_noticeFont;
};

// Shows the About dialog owned by `parent`.
void ShowControlAbout(HWND parent);
