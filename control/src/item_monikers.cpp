#include "item_monikers.h"

#include "corvane/base/text.h"

#include <cstdio>

CString InkmarkItemName(DWORD id) {
    char name[16];
    std::snprintf(name, sizeof name, "Corva%X", unsigned(id));
    return CString(name);
}

CString InkmarkMonikerText(const CString& application, const CString& document, DWORD id) {
    return application + "." + document + "." + InkmarkItemName(id);
}

HRESULT CreateInkmarkItemMoniker(const CString& application, const CString& document, DWORD id,
                                 IMoniker** moniker) {
    const std::u16string item = corvane::toWide(InkmarkMonikerText(application, document, id));
    return CreateItemMoniker(u"!", item.c_str(), moniker);
}
