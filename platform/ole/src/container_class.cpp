/*
 * Finds the class of the document that holds an embedded object: the client site yields its
 * container's moniker, the moniker is bound to the document's storage interface, and that
 * interface reports the CLSID.
 */
#include "corvane/ole/container_class.h"

#include "corvane/com/persist.h"

BOOL GetMonikerDocumentClass(IMoniker* moniker, CLSID* clsid) {
    if (!moniker || !clsid)
        return FALSE;
    corvane::ComPtr<IBindCtx> context;
    corvane::ComPtr<IPersistStorage> document;
    return SUCCEEDED(CreateBindCtx(0, context.put())) &&
           SUCCEEDED(
               moniker->BindToObject(context.get(), nullptr, IID_IPersistStorage, document.putVoid())) &&
           SUCCEEDED(document->GetClassID(clsid));
}

BOOL GetContainerDocumentClass(IOleClientSite* site, CLSID* clsid) {
    if (!site)
        return FALSE;
    corvane::ComPtr<IMoniker> moniker;
    // FORCEASSIGN asks the container to assign a moniker if it has none yet.
    return SUCCEEDED(site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, moniker.put())) &&
           GetMonikerDocumentClass(moniker.get(), clsid);
}
