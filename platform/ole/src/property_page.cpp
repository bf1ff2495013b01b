// A page object: its dialog made inside the frame's window when the frame activates it.
#include "corvane/ole/property_page.h"

#include "corvane/base/strings.h"
#include "corvane/base/text.h"
#include "corvane/com/memory.h"

#include <QWidget>
#include <cstring>

COlePropertyPage::COlePropertyPage(const DialogTemplate& dialogTemplate, UINT captionId)
    : CDialog(dialogTemplate), m_captionId(captionId) {}

COlePropertyPage::~COlePropertyPage() = default;

// Adds no reference, as ExternalQueryInterface does that; it also answers IUnknown itself and does
// not ask here.
IUnknown* COlePropertyPage::GetInterface(REFIID riid) {
    return riid == IID_IPropertyPage ? &m_xPropertyPage : nullptr;
}

// The window goes first, then the objects and the site it may still use. The base call deletes
// this object, so nothing may follow it.
void COlePropertyPage::OnFinalRelease() {
    DestroyWindow();
    ReleaseObjects();
    if (IPropertyPageSite* site = std::exchange(m_pPageSite, nullptr))
        site->Release();
    COleObjectRoot::OnFinalRelease();
}

void COlePropertyPage::ReleaseObjects() {
    // The list is emptied before the first Release, so a call back into this function finds
    // nothing to release twice.
    for (IUnknown* object : std::exchange(m_objects, {}))
        object->Release();
}

HRESULT COlePropertyPage::XPropertyPage::SetPageSite(IPropertyPageSite* site) {
    // The new site is counted before the old one is released, so setting the same site again
    // cannot end it in between. Null just clears the site.
    if (site)
        site->AddRef();
    if (IPropertyPageSite* old = std::exchange(m_owner.m_pPageSite, site))
        old->Release();
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    CWnd* parentWindow = CWnd::FromHandle(parent);
    if (!parentWindow || !parentWindow->GetSafeWidget() || !rect)
        return E_INVALIDARG;
    // An active page has to be deactivated before it can be shown in another window.
    if (m_owner.GetSafeWidget())
        return E_UNEXPECTED;
    auto* window = new QWidget(parentWindow->GetSafeWidget());
    // Qt takes a width and height where RECT has edges: left 10 and right 210 give 200.
    window->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (!m_owner.InitialiseWindow(window))
        return E_FAIL;
    window->show();
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::Deactivate() {
    m_owner.DestroyWindow();
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info)
        return E_POINTER;
    const std::u16string title = corvane::ansiToWide(corvane::loadString(m_owner.m_captionId));
    // The receiver frees the title with CoTaskMemFree, as OleCreatePropertyFrame does.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((title.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, title.c_str(), (title.size() + 1) * sizeof(OLECHAR));
    // The template's size is in dialog units. As left and top are 0, right and bottom are the
    // width and height in pixels after the mapping.
    RECT size{0, 0, m_owner.m_template.cx, m_owner.m_template.cy};
    m_owner.MapDialogRect(&size);
    *info = PROPPAGEINFO{sizeof(PROPPAGEINFO), copy, SIZE{size.right, size.bottom}, nullptr, nullptr, 0};
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count && !objects)
        return E_POINTER;
    // The new list replaces the old one, and a count of 0 just empties it. A refused call returns
    // earlier and leaves the old objects in place.
    m_owner.ReleaseObjects();
    for (ULONG i = 0; i < count; ++i)
        if (objects[i]) {
            objects[i]->AddRef();
            m_owner.m_objects.push_back(objects[i]);
        }
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::Show(UINT command) {
    m_owner.ShowWindow(int(command));
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::Move(LPCRECT rect) {
    if (!rect)
        return E_POINTER;
    m_owner.MoveWindow(rect);
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::IsPageDirty() {
    return S_FALSE;
}

// Answers S_OK with nothing to store, which lets the frame's OnApply succeed; a page that holds
// edits has to supply its own.
HRESULT COlePropertyPage::XPropertyPage::Apply() {
    return S_OK;
}

HRESULT COlePropertyPage::XPropertyPage::Help(LPCOLESTR) {
    return E_NOTIMPL;
}

HRESULT COlePropertyPage::XPropertyPage::TranslateAccelerator(MSG*) {
    // S_FALSE tells the frame that the key was not used here and is its own to handle.
    return S_FALSE;
}
