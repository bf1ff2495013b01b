// Embedding an inkmark file: the attachment becomes an OLE attachment whose storage the object made from
// the file initialises, and the object is inserted into the body's text where the selection is.
#include "corvane/base/text.h"
#include "corvane/ole/ole_create.h"
#include "corvane/ole/rich_edit_ole.h"
#include "inkmark_exch_ext.h"

using corvane::ComPtr;

// Turns the attachment into an OLE one and places the object in the body. The two properties are
// set first, then the attachment's own storage is opened, the object is created from the file
// inside that storage, and the rich edit control receives object, storage and client site
// together. The first failing step returns its error and undoes nothing, so the caller has to
// delete the half-made attachment.
HRESULT EmbedInkmarkFile(HWND body, IAttach* attachment, const char* file) {
    SPropValue properties[2] = {};
    properties[0].ulPropTag = PR_RENDERING_POSITION;
    properties[0].Value.l = 0;
    properties[1].ulPropTag = PR_ATTACH_METHOD;
    properties[1].Value.l = ATTACH_OLE;
    if (const HRESULT hr = attachment->SetProps(2, properties, nullptr); FAILED(hr))
        return hr;
    ComPtr<IStorage> storage;
    if (const HRESULT hr =
            attachment->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, MAPI_CREATE | MAPI_MODIFY,
                                     reinterpret_cast<IUnknown**>(storage.put()));
        FAILED(hr))
        return hr;
    const std::u16string name = corvane::ansiToWide(file);
    ComPtr<IOleObject> object;
    if (const HRESULT hr = OleCreateFromFile(CLSID_NULL, name.c_str(), IID_IOleObject, OLERENDER_NONE,
                                             nullptr, nullptr, storage.get(), object.putVoid());
        FAILED(hr))
        return hr;
    CWnd* bodyWindow = CWnd::FromHandle(body);
    if (!bodyWindow)
        return E_FAIL;
    ComPtr<IRichEditOle> richEdit;
    // A window that does not answer this message leaves the pointer null, and only that null tells
    // the failure, since the message's result is not looked at.
    bodyWindow->SendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(richEdit.put()));
    if (!richEdit)
        return E_NOINTERFACE;
    richEdit->SetHostNames("MSExchange", "Signature Extension");
    ComPtr<IOleClientSite> site;
    richEdit->GetClientSite(site.put());
    REOBJECT inserted{};
    inserted.cbStruct = sizeof inserted;
    inserted.cp = REO_CP_SELECTION;
    inserted.clsid = CLSID_NULL;
    inserted.poleobj = object.get();
    inserted.pstg = storage.get();
    inserted.polesite = site.get();
    inserted.sizel = SIZEL{0, 0};
    inserted.dvaspect = DVASPECT_CONTENT;
    inserted.dwFlags = REO_RESIZABLE;
    inserted.dwUser = 0;
    const HRESULT hr = richEdit->InsertObject(&inserted);
    // The verb's result is dropped: an object that is inserted but does not activate still counts
    // as a success.
    if (SUCCEEDED(hr))
        object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, 0, body, nullptr);
    return hr;
}
