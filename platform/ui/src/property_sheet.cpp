/*
 * Runs a tabbed dialog whose pages are dialogs of their own, stacked under a tab bar with one
 * button row. Tab positions and m_pages share the same index, and m_active names the page on show,
 * -1 before the first. A switch, from a tab click, a key or a call, goes through SetActivePage:
 * the page being left stores its controls and may refuse, then ShowPage creates the new page if
 * needed and brings it up. OK and the Apply button both go through Apply, which asks the created
 * pages in turn.
 */
#include "corvane/ui/property_sheet.h"

#include "control_factory.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/stock_icons.h"
#include "corvane/ui/ui_strings.h"
#include "qt_bridge.h"

#include <QStackedWidget>
#include <QTabBar>

using namespace corvane::ui;

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {}

BOOL CPropertyPage::OnSetActive() {
    // The first showing follows the initialisation, which already filled the controls.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    // Moves the controls into the members; FALSE keeps the page on show, since SetActivePage and
    // Apply both stop on it.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    m_modified = false;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
    // The flag is set before the sheet is told, because PageModified reads it back from the pages.
    m_modified = changed != FALSE;
    if (m_sheet)
        m_sheet->PageModified();
}

void CPropertyPage::CancelToClose() {
    if (!m_sheet)
        return;
    if (CWnd* cancel = m_sheet->GetDlgItem(IDCANCEL))
        cancel->EnableWindow(FALSE);
    m_sheet->SetDlgItemText(IDOK, "Close");
}

namespace {
DialogTemplate sheetTemplate(UINT id, std::string caption) {
    DialogTemplate made;
    made.id = id;
    made.caption = std::move(caption);
    return made;
}

// A page's tab: its icon, when it has one, before its caption.
void addPageTab(QTabBar* tabs, const CPropertyPage* page) {
    const int index = tabs->addTab(toQt(page->GetTemplate().caption));
    if (page->GetTabIcon())
        tabs->setTabIcon(index, FindIcon(page->GetTabIcon()));
}
} // namespace

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CDialog(sheetTemplate(captionId, std::string()), parent), m_selectPage(selectPage) {}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : CDialog(sheetTemplate(0, caption ? caption : ""), parent), m_selectPage(selectPage) {}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_sheet = this;
    m_pages.push_back(page);
    // Before the window exists BuildWindow makes the tabs from m_pages; later the tab has to be
    // added here, at the end, to keep its index equal to the page's.
    if (QWidget* window = GetSafeWidget())
        if (auto* tabs = window->findChild<QTabBar*>())
            addPageTab(tabs, page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    for (int index = 0; index < GetPageCount(); ++index)
        if (m_pages[size_t(index)] == page)
            return index;
    return -1;
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    return dynamic_cast<CTabCtrl*>(GetDlgItem(int(AFX_IDC_TAB_CONTROL)));
}

void CPropertySheet::SetTitle(const char* title) {
    m_template.caption = title ? title : "";
    SetWindowText(title);
}

void CPropertySheet::BuildWindow(QWidget* window) {
    // A caption given as text wins; the string id is looked up only when there is none.
    if (m_template.caption.empty() && m_template.id)
        m_template.caption = LoadUiString(m_template.id).value_or(std::string());
    window->setWindowTitle(toQt(m_template.caption));
    applyExtendedStyle(window, m_template.exStyle);
    int width = 0, height = 0;
    // Width and height are maximised separately so that each page fits. Pages that map to 300 by
    // 200 and 250 by 240 pixels give an area of 300 by 240.
    for (CPropertyPage* page : m_pages) {
        RECT size{0, 0, page->GetTemplate().cx, page->GetTemplate().cy};
        MapDialogRect(&size);
        width = std::max(width, int(size.right));
        height = std::max(height, int(size.bottom));
    }
    RECT unit{0, 0, 7, 7};
    MapDialogRect(&unit);
    const int margin = unit.right;
    auto* tabs = new QTabBar(window);
    setWidgetId(tabs, int(AFX_IDC_TAB_CONTROL));
    watchControl(tabs, ControlKind::Static);
    for (CPropertyPage* page : m_pages)
        addPageTab(tabs, page);
    tabs->setGeometry(margin, margin, width, tabs->sizeHint().height());
    auto* stack = new QStackedWidget(window);
    stack->setGeometry(margin, tabs->geometry().bottom() + 1, width, height);

    // The button row: OK, Cancel, Apply unless left out, Help when asked for; right-aligned.
    struct Button {
        int id;
        const char* text;
        ControlKind kind;
    };
    std::vector<Button> buttons{{IDOK, "OK", ControlKind::DefPushButton},
                                {IDCANCEL, "Cancel", ControlKind::PushButton}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
        buttons.push_back({int(ID_APPLY_NOW), "&Apply", ControlKind::PushButton});
    if (m_psh.dwFlags & PSH_HASHELP)
        buttons.push_back({IDHELP, "Help", ControlKind::PushButton});
    RECT button{0, 0, 50, 14};
    MapDialogRect(&button);
    RECT gap{0, 0, 4, 4};
    MapDialogRect(&gap);
    const int top = stack->geometry().bottom() + 1 + margin;
    // The gap after the last button is added back so that the row ends flush with the page area.
    // With margin 10, width 400 and three buttons 75 wide with gaps of 6, x starts at 10 + 400 -
    // 243 + 6 = 173 and the last button ends at 410.
    int x = margin + width - int(buttons.size()) * (button.right + gap.right) + gap.right;
    for (const Button& b : buttons) {
        QWidget* made = createControl(window, b.kind, QString::fromLatin1(b.text), WS_TABSTOP, b.id);
        made->setGeometry(x, top, button.right, button.bottom);
        x += button.right + gap.right;
    }
    if (CWnd* apply = GetDlgItem(int(ID_APPLY_NOW)))
        apply->EnableWindow(FALSE);
    window->resize(width + 2 * margin, top + button.bottom + margin);

    // Connected after the tabs are added, because QTabBar selects the first one added and would
    // report that as a switch.
    QObject::connect(tabs, &QTabBar::currentChanged, window, [this, tabs](int index) {
        if (index == m_active)
            return;
        const int previous = m_active;
        if (!SetActivePage(index)) {
            // Puts the tab back on the page that was active, without reporting it as another
            // selection.
            const QSignalBlocker quiet(tabs);
            tabs->setCurrentIndex(previous);
        }
    });
    m_active = -1;
    // Calls ShowPage directly, as there is no page to leave yet. A start page past the end becomes
    // the last one: 5 with three pages gives 2. With no pages the index is -1, which ShowPage
    // refuses.
    ShowPage(std::min<int>(int(m_selectPage), GetPageCount() - 1));
}

BOOL CPropertySheet::ShowPage(int index) {
    CPropertyPage* page = GetPage(index);
    QWidget* window = GetSafeWidget();
    if (!page || !window)
        return FALSE;
    auto* stack = window->findChild<QStackedWidget*>();
    // A page gets its window at its first showing, so one never visited has no controls, and Apply
    // and OnCancel pass over it.
    if (!page->IsCreated()) {
        auto* pageWindow = new QWidget;
        stack->addWidget(pageWindow);
        // Set before the page is shown so that its first OnSetActive does not load the controls a
        // second time.
        page->m_firstSetActive = true;
        page->InitialiseWindow(pageWindow);
    }
    // A refusal leaves m_active and the visible page as they were, since both change only below.
    if (!page->OnSetActive())
        return FALSE;
    stack->setCurrentWidget(page->GetSafeWidget());
    m_active = index;
    if (auto* tabs = window->findChild<QTabBar*>()) {
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(index);
    }
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index))
        return FALSE;
    if (index == m_active)
        return TRUE;
    // Without a window the choice is only noted; BuildWindow opens on it.
    if (!GetSafeWidget()) {
        m_selectPage = UINT(index);
        return TRUE;
    }
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return FALSE;
    const int previous = m_active;
    if (ShowPage(index))
        return TRUE;
    // Showing the former page again runs its OnSetActive, which pairs with the OnKillActive it has
    // just been through.
    if (previous >= 0)
        ShowPage(previous);
    return FALSE;
}

BOOL CPropertySheet::Apply() {
    // The active page has not stored its controls yet, while the others did so when they were
    // left.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return FALSE;
    for (int index = 0; index < GetPageCount(); ++index) {
        CPropertyPage* page = m_pages[size_t(index)];
        if (page->IsCreated() && !page->OnApply()) {
            // Brings up the page that refused, so that the user sees where the problem is.
            if (index != m_active)
                ShowPage(index);
            return FALSE;
        }
    }
    if (CWnd* apply = GetDlgItem(int(ID_APPLY_NOW)))
        apply->EnableWindow(FALSE);
    return TRUE;
}

void CPropertySheet::PageModified() {
    // Asks all pages again, so clearing the mark on one leaves Apply enabled while another is
    // still modified.
    bool any = false;
    for (CPropertyPage* page : m_pages)
        any = any || page->IsModified();
    if (CWnd* apply = GetDlgItem(int(ID_APPLY_NOW)))
        apply->EnableWindow(any);
}

void CPropertySheet::OnOK() {
    if (Apply())
        EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
    // Only the active page can veto the cancel; after that each created page gets its reset before
    // the dialog ends.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnQueryCancel())
        return;
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated())
            page->OnReset();
    EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CDialog::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    // A call that carries a cmdUI asks about the command's state and must not apply the pages.
    if (!cmdUI && code == BN_CLICKED && id == ID_APPLY_NOW) {
        Apply();
        return TRUE;
    }
    return FALSE;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    // GetKeyState sets the top bit of a SHORT for a held key, so a negative value means Ctrl is
    // down.
    if (msg->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || GetPageCount() == 0)
        return CDialog::PreTranslateMessage(msg);
    int step = 0;
    if (msg->wParam == VK_TAB)
        step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
    else if (msg->wParam == VK_NEXT)
        step = 1;
    else if (msg->wParam == VK_PRIOR)
        step = -1;
    if (!step)
        return CDialog::PreTranslateMessage(msg);
    const int count = GetPageCount();
    // Adding count keeps the dividend from going negative: stepping back from page 0 of three
    // gives (0 - 1 + 3) % 3 = 2. The key counts as handled even when the switch is refused.
    if (SetActivePage((m_active + step + count) % count))
        GetActivePage()->FocusFirstControl();
    return TRUE;
}

BOOL CPropertySheet::PressButton(int button) {
    switch (button) {
    case PSBTN_OK:
        OnOK();
        return TRUE;
    case PSBTN_CANCEL:
        OnCancel();
        return TRUE;
    case PSBTN_APPLYNOW:
        return Apply();
    default:
        return FALSE;
    }
}
