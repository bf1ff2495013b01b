// COlePropertyPage: a dialog template shown as a page of a container's property frame, for the objects the
// frame gives it.
#pragma once

#include "corvane/ole/object_root.h"
#include "corvane/ole/property_pages.h"
#include "corvane/ui/dialog.h"

#include <vector>

class COlePropertyPage : public CDialog, public COleObjectRoot {
public:
    // `captionId`: the string of the page's tab.
    COlePropertyPage(const DialogTemplate& dialogTemplate, UINT captionId);
    ~COlePropertyPage() override;

    class XPropertyPage : public InterfacePart<IPropertyPage, COlePropertyPage> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT SetPageSite(IPropertyPageSite* site) override;
        HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) override;
        HRESULT Deactivate() override;
        HRESULT GetPageInfo(PROPPAGEINFO* info) override;
        HRESULT SetObjects(ULONG count, IUnknown** objects) override;
        HRESULT Show(UINT command) override;
        HRESULT Move(LPCRECT rect) override;
        HRESULT IsPageDirty() override;
        HRESULT Apply() override;
        HRESULT Help(LPCOLESTR helpDirectory) override;
        HRESULT TranslateAccelerator(MSG* message) override;
    };

protected:
    IUnknown* GetInterface(REFIID riid) override;
    void OnFinalRelease() override;

private:
    void ReleaseObjects();

    UINT m_captionId;
    IPropertyPageSite* m_pPageSite = nullptr;
    std::vector<IUnknown*> m_objects;
    XPropertyPage m_xPropertyPage{*this};
};
