// Pages made from a dialog procedure: the page's window, the procedure's messages and slots, and the host's
// side that shows such a page in its own sheet.
#include "corvane/ole/prop_sheet_page.h"

#include "corvane/base/strings.h"

#include <QWidget>
#include <map>
#include <utility>

namespace {

using TemplateKey = std::pair<HINSTANCE, UINT>;

// Made on first use, so the map exists for a DialogResource that is a global of another file,
// whichever file is initialised first.
std::map<TemplateKey, const DialogTemplate*>& dialogResources() {
    static std::map<TemplateKey, const DialogTemplate*> resources;
    return resources;
}

// The page as its module keeps it: a dialog built from the template into the host's page window, whose
// messages go to the description's procedure.
class CDialogProcedurePage : public CDialog, public PropertySheetPage {
public:
    // The description is copied, but the strings and the counter it points to are not: they have
    // to outlive the page.
    CDialogProcedurePage(const PROPSHEETPAGEA& description, const DialogTemplate& dialogTemplate)
        : CDialog(dialogTemplate), m_description(description) {
        if (usesRefParent())
            ++*m_description.pcRefParent;
    }

    ~CDialogProcedurePage() override {
        // Done while the members and overrides of this class still exist, since messages sent as
        // the window goes can reach the procedure.
        DestroyWindow();
        // The count first: the release may free the data it lives in.
        if (usesRefParent())
            --*m_description.pcRefParent;
        if (m_description.dwFlags & PSP_USECALLBACK)
            m_description.pfnCallback(nullptr, PSPCB_RELEASE, &m_description);
    }

    std::string Title() const override {
        if ((m_description.dwFlags & PSP_USETITLE) && m_description.pszTitle)
            return m_description.pszTitle;
        return m_template.caption;
    }

    SIZE TemplateSize() const override { return SIZE{m_template.cx, m_template.cy}; }

    // The callback is asked before any widget is made, and its 0 refuses the page. The new widget
    // is a child of the host's, which in Qt also owns it.
    BOOL CreateIn(HWND parent) override {
        if ((m_description.dwFlags & PSP_USECALLBACK) &&
            !m_description.pfnCallback(nullptr, PSPCB_CREATE, &m_description))
            return FALSE;
        CWnd* window = CWnd::FromHandle(parent);
        if (!window || !window->GetSafeWidget())
            return FALSE;
        auto* page = new QWidget(window->GetSafeWidget());
        page->setWindowFlags(Qt::Widget);
        const BOOL made = InitialiseWindow(page);
        if (made)
            page->show();
        return made;
    }

    LONG_PTR Notify(UINT code) override {
        // A page that was never shown has no window to ask, so it raises no objection.
        if (!GetSafeWidget())
            return PSNRET_NOERROR;
        // Cleared so that the result of an earlier notification is not taken for this one's. The
        // procedure answers by storing, say, PSNRET_INVALID through SetWindowLongPtrA and
        // returning TRUE; that value is then returned here.
        m_slots[DWLP_MSGRESULT] = 0;
        NMHDR header{GetSafeHwnd(), 0, code};
        // A procedure that leaves the notification to the dialog's defaults answers 0, whatever it put into
        // its result slot.
        if (!Procedure(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)))
            return PSNRET_NOERROR;
        return m_slots[DWLP_MSGRESULT];
    }

    BOOL OnInitDialog() override {
        // lParam points to the page's own copy of the description, so the procedure finds the
        // lParam its creator put there.
        return BOOL(Procedure(WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&m_description)));
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        return BOOL(Procedure(WM_COMMAND, wParam, lParam));
    }

    void OnHScroll(UINT code, UINT pos, CWnd* bar) override {
        Procedure(WM_HSCROLL, MAKEWPARAM(code, pos),
                  reinterpret_cast<LPARAM>(bar ? bar->GetSafeHwnd() : nullptr));
    }

    // The sheet owns OK and Cancel; the page's procedure hears of them by notification.
    void OnOK() override {}
    void OnCancel() override {}

    // DWLP_USER is a byte offset, 16 on 64-bit systems, and cannot index the array. Any other
    // index lands in the result slot, so callers check the index first. DWLP_MSGRESULT is 0, which
    // is why Notify can use it directly.
    LONG_PTR& Slot(int index) { return m_slots[index == DWLP_USER ? 1 : 0]; }

private:
    bool usesRefParent() const {
        return (m_description.dwFlags & PSP_USEREFPARENT) && m_description.pcRefParent;
    }
    INT_PTR Procedure(UINT message, WPARAM wParam, LPARAM lParam) {
        return m_description.pfnDlgProc ? m_description.pfnDlgProc(GetSafeHwnd(), message, wParam, lParam)
                                        : FALSE;
    }

    PROPSHEETPAGEA m_description;
    LONG_PTR m_slots[2] = {0, 0};
};

// Null for an unknown window and for one that is not such a page, so the slot functions answer 0
// for both.
CDialogProcedurePage* procedurePage(HWND window) {
    return dynamic_cast<CDialogProcedurePage*>(CWnd::FromHandle(window));
}

} // namespace

HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* description) {
    // A shorter structure is refused because the page copies all of PROPSHEETPAGEA and would read
    // past its end.
    if (!description || description->dwSize < sizeof(PROPSHEETPAGEA))
        return nullptr;
    const DialogTemplate* dialogTemplate =
        corvane::ole::FindDialogResource(description->hInstance, description->pszTemplate);
    if (!dialogTemplate)
        return nullptr;
    // The caller owns the page until it calls DestroyPropertySheetPage or hands it to a
    // CHostedPropertyPage.
    return new CDialogProcedurePage(*description, *dialogTemplate);
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page)
        return FALSE;
    delete page;
    return TRUE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    CDialogProcedurePage* page = procedurePage(window);
    if (!page || (index != DWLP_USER && index != DWLP_MSGRESULT))
        return 0;
    // Returns the previous value; 0 can therefore mean an empty slot as well as a refused call.
    return std::exchange(page->Slot(index), value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    CDialogProcedurePage* page = procedurePage(window);
    if (!page || (index != DWLP_USER && index != DWLP_MSGRESULT))
        return 0;
    return page->Slot(index);
}

// Takes over the page, which must not be null, as its title and size are read at once for a tab
// without controls of its own.
CHostedPropertyPage::CHostedPropertyPage(HPROPSHEETPAGE page)
    : CPropertyPage(DialogTemplate{0, page->Title(), page->TemplateSize().cx, page->TemplateSize().cy, {}}),
      m_page(page) {}

CHostedPropertyPage::~CHostedPropertyPage() {
    // The page's window lives inside this page's window: it goes first.
    DestroyPropertySheetPage(m_page);
}

BOOL CHostedPropertyPage::OnInitDialog() {
    m_page->CreateIn(GetSafeHwnd());
    return TRUE;
}

BOOL CHostedPropertyPage::OnKillActive() {
    // For PSN_KILLACTIVE the procedure answers TRUE to keep the page active, so only 0 lets the
    // sheet leave it.
    return m_page->Notify(PSN_KILLACTIVE) == FALSE;
}

BOOL CHostedPropertyPage::OnApply() {
    // Any other result, such as PSNRET_INVALID, counts as a refusal.
    return m_page->Notify(PSN_APPLY) == PSNRET_NOERROR;
}

void CHostedPropertyPage::OnReset() {
    m_page->Notify(PSN_RESET);
}

namespace corvane::ole {

DialogResource::DialogResource(const DialogTemplate& dialogTemplate)
    : template_(dialogTemplate), module_(moduleOf(this)) {
    // The first template registered under a module and id stays; a later one with the same key is
    // not entered. The map holds the address of template_, so an entry is good only while its
    // object lives.
    dialogResources().try_emplace(TemplateKey{module_, template_.id}, &template_);
}

DialogResource::~DialogResource() {
    auto& resources = dialogResources();
    // The address is compared because the entry may belong to another object with the same key,
    // which must keep it.
    if (auto found = resources.find(TemplateKey{module_, template_.id});
        found != resources.end() && found->second == &template_)
        resources.erase(found);
}

const DialogTemplate* FindDialogResource(HINSTANCE module, UINT id) {
    const auto& resources = dialogResources();
    const auto found = resources.find(TemplateKey{module, id});
    return found == resources.end() ? nullptr : found->second;
}

} // namespace corvane::ole
