// Property sheets: tabbed pages, each a dialog template of its own. A page may refuse to be left (its
// kill-active check) or to be shown, and may refuse the sheet's apply; the sheet then stays on that page.
#pragma once

#include "corvane/ui/controls.h"
#include "corvane/ui/dialog.h"

#include <vector>

class CPropertySheet;

inline constexpr UINT ID_APPLY_NOW = 0x3021;
inline constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x80;
inline constexpr DWORD PSH_HASHELP = 0x200;
inline constexpr int PSBTN_OK = 1;
inline constexpr int PSBTN_CANCEL = 2;
inline constexpr int PSBTN_APPLYNOW = 3;

struct PROPSHEETHEADER {
    DWORD dwFlags;
};

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(const DialogTemplate& dialogTemplate);

    // Called when the page is about to be shown; FALSE keeps the sheet where it was.
    virtual BOOL OnSetActive();
    // Called when the page is about to be left (another tab, OK, Apply); FALSE keeps it.
    virtual BOOL OnKillActive();
    // The sheet's OK or Apply; FALSE refuses and the sheet shows this page.
    virtual BOOL OnApply();
    virtual BOOL OnQueryCancel() { return TRUE; }
    virtual void OnReset() { OnCancel(); }
    void OnOK() override {}
    void OnCancel() override {}

    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_modified; }
    void CancelToClose();
    CPropertySheet* GetSheet() const { return m_sheet; }
    BOOL IsCreated() const { return GetSafeWidget() != nullptr; }
    // The icon drawn in the page's tab before its caption (0: none); set before the sheet is shown.
    void SetTabIcon(UINT iconId) { m_tabIcon = iconId; }
    UINT GetTabIcon() const { return m_tabIcon; }

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    UINT m_tabIcon = 0;
    bool m_firstSetActive = true;
    bool m_modified = false;
};

class CPropertySheet : public CDialog {
public:
    // The caption is a string of the program's string table; its id names the sheet to a test's script.
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    // Leaves the current page (its kill-active check may refuse) and shows `index`.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    CTabCtrl* GetTabControl() const;
    void SetTitle(const char* title);
    BOOL PressButton(int button);

    void OnOK() override;
    void OnCancel() override;
    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    // Ctrl+Tab and Ctrl+Page Down turn to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the one before.
    BOOL PreTranslateMessage(MSG* msg) override;

    PROPSHEETHEADER m_psh{0};

protected:
    void BuildWindow(QWidget* window) override;

private:
    friend class CPropertyPage;
    BOOL Apply();
    BOOL ShowPage(int index);
    void PageModified();

    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    UINT m_selectPage;
};
