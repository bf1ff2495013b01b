/*
 * Gets the text of the document a control sits in, mostly from the RTF its container hands out.
 * GetContainerText tries the container first and the rich edit window second.
 * GetTextByContainerClass chooses how to reach the data object, from the site's container or by
 * binding its moniker, and GetTextFromDataObject fetches the block and passes it to TextOfRtf,
 * which parses it under the holder's sign policy. A Visio drawing goes to GetVisioText instead. On
 * the moniker route the holder is also told the document's name and class.
 */
#include "container_text.h"

#include "corvane/base/text.h"
#include "corvane/com/memory.h"
#include "corvane/com/moniker.h"
#include "corvane/com/runtime.h"
#include "corvane/control/vexel_ids.h"
#include "corvane/rtf/rtf_scanner.h"
#include "rich_edit_text.h"
#include "visio_text.h"

#include <cstring>

namespace {

using corvane::ComPtr;

// Containers recognised by their client site's container object, which hands out its own data.
constexpr CLSID kSiteContainerClasses[] = {
    {0x519873FF, 0x2DAD, 0x0220, {0x19, 0x37, 0x00, 0x00, 0x92, 0x96, 0x79, 0xCD}},
    {0xAAE68660, 0xC718, 0x11CE, {0x8D, 0x9B, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}},
};
constexpr CLSID kExcel5Sheet{0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// A container whose data comes in the first format the registry lists for its class.
constexpr CLSID kOwnFormatContainer{
    0x5E4405B0, 0x5374, 0x11CE, {0x8E, 0x71, 0x00, 0x20, 0xAF, 0x04, 0xB1, 0xD7}};

FORMATETC formatOf(CLIPFORMAT format) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The id stays all zeros when the ProgID is not registered, and the parse still runs with it.
corvane::ControlClassId controlClassId() {
    corvane::ControlClassId bytes{};
    CLSID clsid{};
    if (SUCCEEDED(CLSIDFromProgID(corvane::ansiToWide(kVexelProgId).c_str(), &clsid)))
        std::memcpy(bytes.data(), &clsid, bytes.size());
    return bytes;
}

} // namespace

BOOL TextOfRtf(CSignature& holder, std::u16string& text, std::span<const BYTE> rtf, int* objectCount) {
    // The view passed to the parser points into this string, so it must live until the parse
    // returns. Having no policy is passed as nullopt, which keeps it apart from an empty policy.
    CString policy;
    const bool hasPolicy = holder.Inkmark().GetSignPolicy(&policy) != FALSE;
    int count = 0;
    const bool made = corvane::ParseRtfDocumentParts(text, rtf, count, controlClassId(),
                                                     hasPolicy ? std::optional<std::string_view>(policy.str())
                                                               : std::nullopt);
    if (objectCount)
        *objectCount = count;
    return made;
}

// Only a global memory block in the holder's RTF format is read; any other format gives FALSE even
// when the fetch succeeds. Once GetData has succeeded, the medium is released whatever the parse
// returns.
BOOL GetTextFromDataObject(CSignature& holder, std::u16string& text, IDataObject* data, CLIPFORMAT format,
                           int* objectCount) {
    if (!data)
        return FALSE;
    FORMATETC request = formatOf(format);
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&request, &medium)))
        return FALSE;
    BOOL result = FALSE;
    if (format == holder.GetRtfFormat() && medium.tymed == TYMED_HGLOBAL) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
            // The block holds NUL-terminated RTF; what follows the NUL is no part of it.
            const BYTE* end = static_cast<const BYTE*>(std::memchr(bytes, 0, size));
            result = TextOfRtf(holder, text, {bytes, end ? size_t(end - bytes) : size}, objectCount);
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return result;
}

// The caller owns the reference returned, or gets null. Failing to get the name or the class does
// not stop the final bind, and what was already noted on the holder stays there if that bind
// fails.
IUnknown* BindContainerDocument(CSignature& holder, REFIID iid, IOleClientSite* site, CLSID* containerClass) {
    if (!site)
        return nullptr;
    ComPtr<IMoniker> moniker;
    if (FAILED(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, moniker.put())) || !moniker)
        return nullptr;
    ComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.put())))
        return nullptr;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(context.get(), nullptr, &name)) && name) {
        holder.Inkmark().SetMonikerName(CString(static_cast<LPCWSTR>(name)));
        CoTaskMemFree(name);
    }
    if (containerClass) {
        ComPtr<IPersistStorage> document;
        if (SUCCEEDED(
                moniker->BindToObject(context.get(), nullptr, IID_IPersistStorage, document.putVoid())) &&
            SUCCEEDED(document->GetClassID(containerClass)))
            holder.SetContainerClass(*containerClass);
    }
    IUnknown* bound = nullptr;
    if (FAILED(moniker->BindToObject(context.get(), nullptr, iid, reinterpret_cast<void**>(&bound))))
        bound = nullptr;
    return bound;
}

// The caller owns the reference that QueryInterface added, and must release it.
IDataObject* GetContainerDataObject(IOleClientSite* site) {
    ComPtr<IUnknown> container;
    if (!site || FAILED(site->GetContainer(container.put())) || !container)
        return nullptr;
    IDataObject* data = nullptr;
    if (FAILED(container->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))))
        data = nullptr;
    return data;
}

BOOL ContainerHasClass(IOleClientSite* site, REFCLSID clsid) {
    ComPtr<IUnknown> container;
    if (!site || FAILED(site->GetContainer(container.put())) || !container)
        return FALSE;
    ComPtr<IPersist> persist;
    CLSID found{};
    if (FAILED(container.as(persist)) || FAILED(persist->GetClassID(&found)))
        return FALSE;
    return found == clsid;
}

// `format` is written only on success, so a default the caller put there survives a failed lookup.
BOOL GetClassDataFormat(REFCLSID clsid, CLIPFORMAT* format) {
    ComPtr<IEnumFORMATETC> formats;
    if (FAILED(OleRegEnumFormatEtc(clsid, DATADIR_GET, formats.put())) || !formats)
        return FALSE;
    FORMATETC first{};
    if (formats->Next(1, &first, nullptr) != S_OK)
        return FALSE;
    *format = first.cfFormat;
    return TRUE;
}

BOOL GetTextByContainerClass(CSignature& holder, std::u16string& text, IOleClientSite* site,
                             int* objectCount) {
    // Stays all zeros on the site container route, or when the class cannot be read, so the class
    // checks further down then match nothing.
    CLSID containerClass{};
    CLIPFORMAT format = holder.GetRtfFormat();
    ComPtr<IDataObject> data;
    bool fromSiteContainer = false;
    for (const CLSID& known : kSiteContainerClasses)
        fromSiteContainer = fromSiteContainer || ContainerHasClass(site, known);
    // Both helpers return a reference the caller owns, which attach takes over. The cast from
    // IUnknown holds because the pointer was requested as IID_IDataObject.
    if (fromSiteContainer)
        data = ComPtr<IDataObject>::attach(GetContainerDataObject(site));
    else
        data = ComPtr<IDataObject>::attach(
            static_cast<IDataObject*>(BindContainerDocument(holder, IID_IDataObject, site, &containerClass)));
    if (!data)
        return FALSE;
    if (containerClass == kExcel5Sheet && holder.TakeFirstExcel5()) {
        // The workbook's first answer is not yet its document: asked once more, the second one counts.
        std::u16string discarded;
        // This inner round goes through the whole lookup again; its text is dropped and its object
        // count not asked for. The data object already held here is then read for the real answer.
        GetTextByContainerClass(holder, discarded, site, nullptr);
    } else if (containerClass == kOwnFormatContainer) {
        // If no format is registered for the class, the holder's RTF format stays in the request.
        GetClassDataFormat(containerClass, &format);
    }
    if (containerClass == kVisioDrawing)
        return GetVisioText(text);
    return GetTextFromDataObject(holder, text, data.get(), format, objectCount);
}

BOOL GetContainerText(CSignature& holder, std::u16string& text, IOleClientSite* site, HWND window,
                      int* objectCount) {
    // Set first because either route can fail before it has counted anything.
    if (objectCount)
        *objectCount = 0;
    return GetTextByContainerClass(holder, text, site, objectCount) ||
           GetTextFromRichEditWindow(holder, text, window, objectCount);
}
