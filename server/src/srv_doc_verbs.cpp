// The verbs of the object's menu in the workbook, each running one of the holder's flows or one of the
// server's dialogs over the container's window.
#include "about_dlg.h"
#include "corvane/engine/settings.h"
#include "sign_mode_dlg.h"
#include "srv_display_options_dlg.h"
#include "vexel_srv_doc.h"

void CVexelSrvDoc::RefreshPeers() {
    if (!m_holder.IsFirstSigning())
        return;
    RefreshPeerObjects();
    m_holder.SetPreviousValid(ArePeersComplete());
    m_holder.SetPeersListed(ArePeersListed());
}

BOOL CVexelSrvDoc::OnSignAll(MSG*, HWND window, LPCRECT) {
    RefreshPeers();
    m_holder.SetRangeMode(FALSE);
    return m_holder.SignDocument(window);
}

BOOL CVexelSrvDoc::OnSignSelected(MSG*, HWND window, LPCRECT) {
    RefreshPeers();
    // A range the workbook's macro just stored, else the one stored before, which must be complete.
    if (!m_holder.ReadSelectionSetting() && !m_holder.CheckStoredRange(window))
        return FALSE;
    m_holder.RefreshSignOption();
    m_holder.SetRangeMode(TRUE);
    return m_holder.SignDocument(window);
}

BOOL CVexelSrvDoc::OnVerify(MSG*, HWND window, LPCRECT) {
    RefreshPeers();
    return m_holder.VerifyDocument(window, TRUE, FALSE);
}

BOOL CVexelSrvDoc::OnVerifyOnly(MSG*, HWND window, LPCRECT) {
    return m_holder.VerifyDocument(window, FALSE, TRUE);
}

BOOL CVexelSrvDoc::OnProperties(MSG*, HWND window, LPCRECT) {
    return m_holder.DocumentProperties(window);
}

BOOL CVexelSrvDoc::OnAbout(MSG*, HWND window, LPCRECT) {
    CVexelAboutDlg about(CWnd::FromHandle(window));
    about.DoModal();
    return TRUE;
}

BOOL CVexelSrvDoc::OnDisplayOptions(MSG*, HWND window, LPCRECT) {
    ExchangeDisplayMode(FALSE);
    CSrvDisplayOptionsDlg options(CWnd::FromHandle(window));
    options.m_mode = m_displayMode;
    if (options.DoModal() == IDOK) {
        m_displayMode = options.m_mode;
        ExchangeDisplayMode(TRUE);
        m_holder.VerifyDocument(window, TRUE, FALSE);
    }
    return TRUE;
}

BOOL CVexelSrvDoc::OnSigningModeOptions(MSG*, HWND window, LPCRECT) {
    CSignModeDlg mode(CWnd::FromHandle(window));
    mode.SetOption(m_holder.GetSignOption());
    if (mode.DoModal() == IDOK) {
        SetExcelSignOption(short(mode.GetOption()));
        m_holder.SetSignOption(mode.GetOption());
        m_holder.VerifyDocument(window, TRUE, FALSE);
    }
    return TRUE;
}
