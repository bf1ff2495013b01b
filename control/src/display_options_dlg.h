// The display options dialog: how inkmarks are drawn (font only, preview only, or both), unless the
// inkmark's owner forced font only.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/dialog.h"

// The display modes of an inkmark.
enum DisplayMode : int {
    kDisplayPreviewOnly = 0,
    kDisplayFontOnly = 1,
    kDisplayBoth = 2,
    kDisplayFontOnlyForced = 3, // the owner's choice; derived, never stored
};

class CDisplayOptionsDlg : public CDialog {
public:
    enum { IDD = 220 };
    static constexpr int IDC_FONT_ONLY = 209;
    static constexpr int IDC_PREVIEW_ONLY = 210;
    static constexpr int IDC_BOTH = 211;
    static constexpr int IDC_DESCRIPTION = 212;

    explicit CDisplayOptionsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString m_description;
    int m_mode = 0;

private:
    void Choose(int mode);
    void OnFontOnly() { Choose(kDisplayFontOnly); }
    void OnPreviewOnly() { Choose(kDisplayPreviewOnly); }
    void OnBoth() { Choose(kDisplayBoth); }
};
