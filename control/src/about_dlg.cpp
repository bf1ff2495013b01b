/*
 * Builds the About box from a template in code, sets its notice font and icon when the dialog
 * initialises, and shows it modally, so ShowControlAbout returns only once the box is closed.
 */
#include "about_dlg.h"

#include "corvane/ui/stock_icons.h"

#include <mutex>

void RegisterControlIconPictures(); // made from the pictures folder by the build

namespace {

// Of the labels and pictures, only the icon and the notice have ids of their own, because
// OnInitDialog looks them up; the fixed labels share IDC_STATIC.
DialogTemplate aboutTemplate() {
    return DialogTemplate{
        CVexelAboutDlg::IDD,
        "About Corvane Inkmark",
        220,
        96,
        {
            {CVexelAboutDlg::IDC_ICON, ControlKind::Icon, "", 11, 14, 20, 20},
            {IDC_STATIC, ControlKind::Static, "Corvane Inkmark control", 40, 10, 170, 10},
            {IDC_STATIC, ControlKind::Static, "Version  2.3", 40, 22, 170, 10},
            {CVexelAboutDlg::IDC_NOTICE, ControlKind::Static, "Copyright (c) Ostrel. All rights reserved.",
             40, 38, 170, 10},
            {IDC_STATIC, ControlKind::Static, "Signs and verifies documents with an inkmark.", 40, 50, 170,
             10},
            {IDC_STATIC, ControlKind::GroupBox, "", 7, 2, 206, 64},
            {IDOK, ControlKind::DefPushButton, "OK", 163, 74, 50, 14, WS_TABSTOP | WS_GROUP},
        },
    };
}

} // namespace

CVexelAboutDlg::CVexelAboutDlg(CWnd* parent) : CDialog(aboutTemplate(), parent) {}

BOOL CVexelAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetAboutNoticeFont(GetDlgItem(IDC_NOTICE), m_noticeFont);
    static std::once_flag registered;
    // The pictures must be registered before SetIconById asks for one; the flag is static, so a
    // second dialog does not register them again.
    std::call_once(registered, RegisterControlIconPictures);
    SetIconById(GetDlgItem(IDC_ICON), IDI_CONTROL);
    return TRUE;
}

void ShowControlAbout(HWND parent) {
    CVexelAboutDlg about(CWnd::FromHandle(parent));
    about.DoModal();
}
