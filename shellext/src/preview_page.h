// The shell extension's object: told which file the user asks about, it adds the "Inkmark Preview" page,
// which owns the inkmark it shows. The object lives while the shell holds it or while its page exists.
#pragma once

#include "corvane/engine/crypt_data.h"
#include "corvane/engine/embedded_font.h"
#include "corvane/engine_ui/definitions_pages.h"
#include "corvane/ole/object_root.h"
#include "corvane/ole/shell_extension.h"

#include <string>

class CVexelPropertyPage;

// What the page shows and keeps: the file, the data object it came in, the page's reference count, the
// owning object, the inkmark's font, the inkmark and the preview that draws it.
struct CPreviewPageData {
    ~CPreviewPageData();

    std::string path;
    IDataObject* dataObject = nullptr;
    UINT pageReferences = 0;
    CVexelPropertyPage* owner = nullptr;
    CEmbeddedFont font;
    CCryptData inkmark;
    CInkmarkSample preview;
};

class CVexelPropertyPage : public COleObjectRoot {
public:
    CVexelPropertyPage() = default;

    class XPropExt : public InterfacePart<IShellPropSheetExt, CVexelPropertyPage> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) override;
        HRESULT ReplacePage(UINT pageId, LPFNADDPROPSHEETPAGE replaceWith, LPARAM parameter) override;
    };
    class XShellInit : public InterfacePart<IShellExtInit, CVexelPropertyPage> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY progIdKey) override;
    };

    XPropExt m_xPropExt{*this};
    XShellInit m_xShellInit{*this};
    CPreviewPageData m_pageData;

protected:
    IUnknown* GetInterface(REFIID riid) override;
};
