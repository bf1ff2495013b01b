// The property frame a container shows an object's pages in: a sheet of the caller's, one tab per page
// object, each page's window made inside its tab.
#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/property_pages.h"
#include "corvane/ui/property_sheet.h"

#include <memory>
#include <vector>

namespace {

// One tab of the frame, standing for a page object.
class FramePage : public CPropertyPage {
public:
    // The title is converted into the tab's own text here, so the caller may free info.pszTitle
    // afterwards. A null title gives an empty one.
    FramePage(corvane::ComPtr<IPropertyPage> page, const PROPPAGEINFO& info)
        : CPropertyPage(
              DialogTemplate{0, corvane::wideToAnsi(info.pszTitle ? info.pszTitle : u""), 0, 0, {}}),
          m_page(std::move(page)) {}
    // Runs before m_page is released and before the base class goes, so the page takes down its
    // window while the tab still exists.
    ~FramePage() override { m_page->Deactivate(); }

    BOOL OnInitDialog() override {
        CRect client;
        GetClientRect(&client);
        return SUCCEEDED(m_page->Activate(GetSafeHwnd(), &client, TRUE));
    }
    // S_FALSE is a success code but not S_OK, so it too counts as not applied.
    BOOL OnApply() override { return m_page->Apply() == S_OK; }

private:
    corvane::ComPtr<IPropertyPage> m_page;
};

} // namespace

HRESULT OleCreatePropertyFrame(HWND owner, UINT, UINT, LPCOLESTR caption, ULONG objectCount,
                               IUnknown** objects, ULONG pageCount, const CLSID* pageClasses, LCID, DWORD,
                               void*) {
    if ((objectCount && !objects) || (pageCount && !pageClasses))
        return E_POINTER;
    // Declared before the sheet, which gets only plain pointers to the pages: locals are destroyed
    // in reverse order, so the sheet goes first. An early return frees the pages made so far.
    std::vector<std::unique_ptr<FramePage>> pages;
    for (ULONG i = 0; i < pageCount; ++i) {
        corvane::ComPtr<IPropertyPage> page;
        if (HRESULT hr = CoCreateInstance(pageClasses[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                          page.putVoid());
            FAILED(hr))
            return hr;
        // The page knows its objects before it is asked for its title and before the frame
        // activates it.
        page->SetObjects(objectCount, objects);
        PROPPAGEINFO info{};
        info.cb = sizeof info;
        if (HRESULT hr = page->GetPageInfo(&info); FAILED(hr))
            return hr;
        pages.push_back(std::make_unique<FramePage>(std::move(page), info));
        // GetPageInfo hands the title over in task memory; it is freed only now that the tab has
        // its copy.
        CoTaskMemFree(info.pszTitle);
    }
    const std::string title = corvane::wideToAnsi(caption ? caption : u"") + " Properties";
    CPropertySheet sheet(title.c_str(), CWnd::FromHandle(owner));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    for (const auto& page : pages)
        sheet.AddPage(page.get());
    // The answer of the sheet is not passed on: the caller gets S_OK after OK and after Cancel
    // alike.
    sheet.DoModal();
    return S_OK;
}
