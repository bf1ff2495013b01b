// The preview page: the selected file taken from the shell, the page made from its template, and the
// page's procedure, which shows the inkmark's signature in its own font at the size of the slider.
#include "preview_page.h"

#include "corvane/ole/control_module.h"
#include "corvane/ole/drop_files.h"
#include "corvane/shellext/preview_ids.h"
#include "corvane/ui/controls.h"

#include <cstdio>

using namespace vexel::preview;

namespace {

constexpr int kSmallestSize = 10;
constexpr int kLargestSize = 200;
constexpr int kFirstSize = 100;

const corvane::ole::DialogResource pageTemplate(DialogTemplate{
    kPageTemplate,
    "Inkmark Preview",
    227,
    215,
    {
        {kPreview, ControlKind::Custom, "", 7, 7, 213, 150},
        {kSizeSlider, ControlKind::Slider, "", 7, 163, 213, 15, WS_TABSTOP},
        {kSizeLabel, ControlKind::Static, "", 7, 183, 140, 10},
        {kMore, ControlKind::PushButton, "&More ...", 160, 194, 60, 14, WS_TABSTOP},
    },
    0,
    WS_CHILD});

CPreviewPageData* pageData(HWND dialog) {
    return reinterpret_cast<CPreviewPageData*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

CSliderCtrl* sizeSlider(CWnd& page) {
    return static_cast<CSliderCtrl*>(page.GetDlgItem(kSizeSlider));
}

// The preview's font at the slider's size, and the size in the label.
void UpdatePreview(CWnd& page, CPreviewPageData& data) {
    const int size = sizeSlider(page)->GetPos();
    data.font.CreateSquareFont(nullptr, size, TRUE);
    data.preview.SetSampleFont(&data.font);
    char label[64];
    std::snprintf(label, sizeof label, "Font size: %d pixels", size);
    page.SetDlgItemText(kSizeLabel, label);
}

// The inkmark opened afresh and its font loaded; false when a step fails.
bool LoadInkmarkFont(CPreviewPageData& data) {
    CFontInfo font;
    return data.inkmark.Open(data.path.c_str(), TRUE, nullptr) && data.inkmark.GetFontData(&font) &&
           data.font.LoadFromMemory(font.fontLength, font.fontBytes, font.faceName.str().c_str());
}

// The inkmark's font made the preview's; when it cannot be had the page stays empty. The preview draws the
// signature as the definitions' Preview page does: smoothed, in the middle of the whole box.
void FillPage(CWnd& page, CPreviewPageData& data) {
    data.preview.SubclassDlgItem(kPreview, &page);
    if (!LoadInkmarkFont(data))
        return;
    CSliderCtrl* slider = sizeSlider(page);
    slider->SetRange(kSmallestSize, kLargestSize, FALSE);
    slider->SetPageSize(4);
    slider->SetLineSize(0);
    slider->SetPos(kFirstSize);
    UpdatePreview(page, data);
}

INT_PTR PreviewPageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* page = CWnd::FromHandle(dialog);
    if (!page)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        auto* data = reinterpret_cast<CPreviewPageData*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
        FillPage(*page, *data);
        return FALSE;
    }
    case WM_HSCROLL:
        if (CPreviewPageData* data = pageData(dialog); data && data->font.IsInstalled())
            UpdatePreview(*page, *data);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kMore && HIWORD(wParam) == BN_CLICKED)
            if (CPreviewPageData* data = pageData(dialog))
                data->inkmark.EditProperties(1, {}, nullptr, nullptr);
        return FALSE;
    case WM_NOTIFY:
        switch (reinterpret_cast<NMHDR*>(lParam)->code) {
        case PSN_KILLACTIVE:
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_APPLY:
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return FALSE;
        case PSN_RESET:
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return FALSE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

UINT PreviewPageCallback(HWND, UINT message, LPPROPSHEETPAGEA page) {
    switch (message) {
    case PSPCB_CREATE:
        return 1;
    case PSPCB_RELEASE:
        // The reference the page held on its object: the object goes once the shell has let go too.
        reinterpret_cast<CPreviewPageData*>(page->lParam)->owner->m_xPropExt.Release();
        return 0;
    default:
        return 0;
    }
}

} // namespace

CPreviewPageData::~CPreviewPageData() {
    if (dataObject)
        dataObject->Release();
}

IUnknown* CVexelPropertyPage::GetInterface(REFIID riid) {
    if (riid == IID_IShellPropSheetExt)
        return &m_xPropExt;
    if (riid == IID_IShellExtInit)
        return &m_xShellInit;
    return nullptr;
}

HRESULT CVexelPropertyPage::XShellInit::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) {
    CPreviewPageData& page = m_owner.m_pageData;
    page.owner = &m_owner;
    if (page.dataObject) {
        page.dataObject->Release();
        page.dataObject = nullptr;
    }
    if (!data)
        return E_FAIL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium)))
        return E_FAIL;
    HRESULT hr = E_FAIL;
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    // Exactly one file, its whole name read, however long: a name cut short could name another file.
    if (DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) == 1) {
        std::string name(DragQueryFileA(drop, 0, nullptr, 0) + 1, '\0');
        name.resize(DragQueryFileA(drop, 0, name.data(), UINT(name.size())));
        page.path = name;
        page.dataObject = data;
        data->AddRef();
        hr = S_OK;
    }
    ReleaseStgMedium(&medium);
    return hr;
}

HRESULT CVexelPropertyPage::XPropExt::AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) {
    CPreviewPageData& data = m_owner.m_pageData;
    if (data.path.empty())
        return S_OK;
    PROPSHEETPAGEA description{};
    description.dwSize = sizeof(description);
    description.dwFlags = PSP_USEREFPARENT | PSP_USECALLBACK;
    description.hInstance = AfxGetInstanceHandle();
    description.pszTemplate = kPageTemplate;
    description.pfnDlgProc = PreviewPageProcedure;
    description.lParam = reinterpret_cast<LPARAM>(&data);
    description.pfnCallback = PreviewPageCallback;
    description.pcRefParent = &data.pageReferences;
    HPROPSHEETPAGE page = CreatePropertySheetPageA(&description);
    if (!page)
        return S_OK;
    // The page holds its object until the page is released; made only with a page, so an object that
    // never had one is not kept alive by it.
    m_owner.m_xPropExt.AddRef();
    if (!addPage(page, parameter))
        DestroyPropertySheetPage(page);
    return S_OK;
}

HRESULT CVexelPropertyPage::XPropExt::ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) {
    return E_NOTIMPL;
}
