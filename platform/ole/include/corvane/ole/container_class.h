// The class of the document an embedded object sits in, as the object's site names it.
#pragma once

#include "corvane/ole/ole_object.h"

// The container document's class: its moniker (assigned if need be) bound to its IPersistStorage. FALSE
// when there is no site, no moniker, or the document cannot be bound or asked.
BOOL GetContainerDocumentClass(IOleClientSite* site, CLSID* clsid);
// The class of the document `moniker` names, bound to its IPersistStorage; FALSE when it cannot be bound or
// asked.
BOOL GetMonikerDocumentClass(IMoniker* moniker, CLSID* clsid);
