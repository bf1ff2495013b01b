// The interfaces of a shell extension that adds pages to the properties of the files it is given.
#pragma once

#include "corvane/base/registry.h"
#include "corvane/com/dataobject.h"
#include "corvane/ole/prop_sheet_page.h"

struct ITEMIDLIST;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr IID IID_IShellExtInit = corvane::platformGuid(0x000214E8);
inline constexpr IID IID_IShellPropSheetExt = corvane::platformGuid(0x000214E9);

// Hands the extension the selected files: a data object that gives them as CF_HDROP.
struct IShellExtInit : IUnknown {
    virtual HRESULT Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY progIdKey) = 0;
};
CORVANE_INTERFACE(IShellExtInit, IUnknown, IID_IShellExtInit)

struct IShellPropSheetExt : IUnknown {
    // Offers each page to `addPage`, which takes it (TRUE) or refuses it (the extension destroys it).
    virtual HRESULT AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) = 0;
    virtual HRESULT ReplacePage(UINT pageId, LPFNADDPROPSHEETPAGE replaceWith, LPARAM parameter) = 0;
};
CORVANE_INTERFACE(IShellPropSheetExt, IUnknown, IID_IShellPropSheetExt)
