// The text of the document the control sits in, fetched the way its container offers it: the container
// document's data object in Rich Text Format (read by the RTF scanner, which also counts the control's own
// objects in it), the drawing program's shapes by automation, or else the rich-edit window found from the
// control's window. On the way the container document's class and moniker name are recorded in the holder
// and its inkmark.
#pragma once

#include "corvane/com/dataobject.h"
#include "corvane/ole/ole_object.h"
#include "signature.h"

#include <string>

// The drawing program's document, whose text is read shape by shape by automation.
inline constexpr CLSID kVisioDrawing{
    0x00021A12, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The container's text for signing, by the container's class, else from the rich edit at or below `window`;
// nonzero when text was obtained. `objectCount` is the number of the control's own objects the scanner
// removed.
BOOL GetContainerText(CSignature& holder, std::u16string& text, IOleClientSite* site, HWND window,
                      int* objectCount);
BOOL GetTextByContainerClass(CSignature& holder, std::u16string& text, IOleClientSite* site,
                             int* objectCount);
// The container document bound through the site's container moniker, asked for `iid`; with
// `containerClass` its class is read too (and kept by the holder). Null when any step fails.
IUnknown* BindContainerDocument(CSignature& holder, REFIID iid, IOleClientSite* site, CLSID* containerClass);
IDataObject* GetContainerDataObject(IOleClientSite* site);
BOOL ContainerHasClass(IOleClientSite* site, REFCLSID clsid);
// The first GET format the registry lists for `clsid`.
BOOL GetClassDataFormat(REFCLSID clsid, CLIPFORMAT* format);
BOOL GetTextFromDataObject(CSignature& holder, std::u16string& text, IDataObject* data, CLIPFORMAT format,
                           int* objectCount);
// The text a Rich Text Format block signs under the inkmark's sign policy; the scanner's result.
BOOL TextOfRtf(CSignature& holder, std::u16string& text, std::span<const BYTE> rtf, int* objectCount);
