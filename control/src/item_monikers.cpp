#include "item_monikers.h"

#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/ole/dispatch_driver.h"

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

BOOL IsInkmarkPeerName(const CString& displayName, const CString& application, const CString& document) {
    // "!", the prefix, and 14 more: ".Corva" and eight hexadecimal digits.
    const CString prefix = application + "." + document;
    return displayName.GetLength() == prefix.GetLength() + 15 &&
           displayName.str().compare(1, size_t(prefix.GetLength()), prefix.str()) == 0;
}

DWORD InkmarkPeerIdentifier(const CString& displayName) {
    if (displayName.GetLength() < 8)
        return 0;
    DWORD id = 0;
    for (int i = displayName.GetLength() - 8; i < displayName.GetLength(); ++i) {
        const char c = displayName[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            return 0;
        id = id * 16 + DWORD(digit);
    }
    return id;
}

DWORD FreeInkmarkIdentifier(CCryptData& inkmark, DWORD id) {
    for (;;) {
        bool held = false;
        DWORD other = 0;
        for (int i = 0; !held && inkmark.GetSignIDAt(i, &other); ++i)
            held = other == id;
        if (!held)
            return id;
        ++id;
    }
}

BOOL ForEachInkmarkPeer(const char* progId, REFIID dispatchIid, const CString& application,
                        const CString& document, const InkmarkPeerVisit& visit) {
    CLSID inkmarkClass{};
    if (FAILED(CLSIDFromProgID(corvane::ansiToWide(progId).c_str(), &inkmarkClass)))
        return FALSE;
    corvane::ComPtr<IRunningObjectTable> table;
    corvane::ComPtr<IEnumMoniker> running;
    if (FAILED(GetRunningObjectTable(0, table.put())) || FAILED(table->EnumRunning(running.put())))
        return FALSE;
    for (;;) {
        corvane::ComPtr<IMoniker> moniker;
        if (running->Next(1, moniker.put(), nullptr) != S_OK)
            break;
        corvane::ComPtr<IBindCtx> context;
        if (FAILED(CreateBindCtx(0, context.put())))
            break;
        LPOLESTR wideName = nullptr;
        if (FAILED(moniker->GetDisplayName(context.get(), nullptr, &wideName)))
            continue;
        const CString displayName(static_cast<LPCWSTR>(wideName));
        CoTaskMemFree(wideName);
        if (!IsInkmarkPeerName(displayName, application, document))
            continue;
        corvane::ComPtr<IUnknown> object;
        corvane::ComPtr<IPersist> persist;
        CLSID peerClass{};
        if (FAILED(table->GetObject(moniker.get(), object.put())) || FAILED(object.as(persist)) ||
            FAILED(persist->GetClassID(&peerClass)) || peerClass != inkmarkClass)
            continue;
        corvane::ComPtr<IDispatch> peer;
        if (FAILED(object->QueryInterface(dispatchIid, peer.putVoid())))
            continue;
        if (!visit(peer.get(), object.get(), InkmarkPeerIdentifier(displayName)))
            break;
    }
    return TRUE;
}

BOOL AskPeerToRegister(IDispatch* peer, DISPID member, const CString& application, const CString& document,
                       IUnknown* object) {
    const corvane::Variant applicationText(corvane::toWide(application).c_str());
    const corvane::Variant documentText(corvane::toWide(document).c_str());
    corvane::Variant unknown;
    unknown->vt = VT_UNKNOWN;
    unknown->punkVal = object;
    if (object)
        object->AddRef();
    const VARIANT arguments[] = {*applicationText.get(), *documentText.get(), *unknown.get()};
    COleDispatchDriver driver;
    driver.AttachDispatch(peer, FALSE);
    const BOOL result = driver.InvokeForBool(member, DISPATCH_METHOD, arguments);
    driver.DetachDispatch();
    return result;
}
