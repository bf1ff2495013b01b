// Property-sheet pages made from a description and a dialog procedure, as a shell extension hands them to
// the sheet of its host. The page belongs to the module that made it; the host shows it in a sheet of its
// own through CHostedPropertyPage, and reaches the page only through its handle.
#pragma once

#include "corvane/base/module.h"
#include "corvane/ui/property_sheet.h"

#include <memory>
#include <string>

inline constexpr UINT WM_INITDIALOG = 0x0110;

// A dialog procedure: TRUE when it handled the message.
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct PROPSHEETPAGEA;
using LPPROPSHEETPAGEA = PROPSHEETPAGEA*;
// The callback of a page: PSPCB_CREATE (nonzero creates the page) and PSPCB_RELEASE (the page is gone).
using LPFNPSPCALLBACKA = UINT (*)(HWND unused, UINT message, LPPROPSHEETPAGEA page);

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_USEREFPARENT = 0x0040;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

// Notifications a page's procedure receives (WM_NOTIFY, the code of its NMHDR); the answer goes into the
// page's DWLP_MSGRESULT slot.
inline constexpr UINT PSN_SETACTIVE = UINT(-200);
inline constexpr UINT PSN_KILLACTIVE = UINT(-201);
inline constexpr UINT PSN_APPLY = UINT(-202);
inline constexpr UINT PSN_RESET = UINT(-203);
inline constexpr LONG_PTR PSNRET_NOERROR = 0;
inline constexpr LONG_PTR PSNRET_INVALID = 1;

// The two slots of a window made from a dialog procedure.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_USER = 2;

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    UINT pszTemplate; // the id of a dialog template of `hInstance` (corvane::ole::DialogResource)
    const char* pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
};

// What a page handle stands for: the page as its own module keeps it.
class PropertySheetPage {
public:
    virtual ~PropertySheetPage() = default;
    // The tab's text: the template's caption, or the description's title with PSP_USETITLE.
    virtual std::string Title() const = 0;
    // The template's size in dialog units.
    virtual SIZE TemplateSize() const = 0;
    // Builds the page's controls in the window `parent` and runs WM_INITDIALOG; FALSE when the page's
    // callback refused to be created.
    virtual BOOL CreateIn(HWND parent) = 0;
    // Sends WM_NOTIFY `code` to the procedure and answers its DWLP_MSGRESULT.
    virtual LONG_PTR Notify(UINT code) = 0;
};
using HPROPSHEETPAGE = PropertySheetPage*;
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM parameter);

// A page from `description` (copied); null when its template is not a dialog resource of its module.
// PSP_USEREFPARENT counts the page in *pcRefParent while it lives.
HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA* description);
// Destroys the page's window and the page; PSP_USECALLBACK calls the callback with PSPCB_RELEASE.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

// The slots of a window made from a dialog procedure (0 for any other window).
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);

// A host's page of its own sheet that shows a page handle: the page is built when the sheet first shows it,
// its procedure hears the sheet's kill-active, apply and cancel, and the handle is destroyed with this page.
class CHostedPropertyPage : public CPropertyPage {
public:
    explicit CHostedPropertyPage(HPROPSHEETPAGE page);
    ~CHostedPropertyPage() override;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnReset() override;

private:
    HPROPSHEETPAGE m_page;
};

namespace corvane::ole {

// Registers a dialog template of the module that holds this object, for page descriptions that name it by
// id, while the object lives.
class DialogResource {
public:
    explicit DialogResource(const DialogTemplate& dialogTemplate);
    ~DialogResource();
    DialogResource(const DialogResource&) = delete;
    DialogResource& operator=(const DialogResource&) = delete;

private:
    DialogTemplate template_;
    HINSTANCE module_;
};

// The template `id` registered by `module`, or null.
const DialogTemplate* FindDialogResource(HINSTANCE module, UINT id);

} // namespace corvane::ole
