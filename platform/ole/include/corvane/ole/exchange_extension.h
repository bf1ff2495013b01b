// The interfaces between a mail client and its extensions: the extension object the library's entry point
// makes, the client's callback, the extension's commands in the client's menu, and the events of files the
// client attaches. Menus are the client's: an extension reaches them only through their handles.
#pragma once

#include "corvane/ole/mapi_message.h"
#include "corvane/ole/ole_object.h"
// An extension finds the message body among the client's windows by handle, through the window search.
#include "corvane/ui/window_search.h"

inline constexpr IID IID_IExchExtCallback = corvane::platformGuid(0x00020D10);
inline constexpr IID IID_IExchExt = corvane::platformGuid(0x00020D11);
inline constexpr IID IID_IExchExtCommands = corvane::platformGuid(0x00020D12);
inline constexpr IID IID_IExchExtAttachedFileEvents = corvane::platformGuid(0x00020D16);

// What GetVersion is asked for; the build version carries the client's major version in its high word.
inline constexpr ULONG EECBGV_GETBUILDVERSION = 0x00000001;
inline constexpr ULONG EECBGV_BUILDVERSION_MAJOR_MASK = 0xFFFF0000;
// The help text QueryHelpText is asked for.
inline constexpr ULONG EECQHT_STATUS = 0x00000001;
inline constexpr ULONG EECQHT_TOOLTIP = 0x00000002;

// Contexts an extension is installed in.
inline constexpr ULONG EECONTEXT_SENDNOTEMESSAGE = 0x00000005;
inline constexpr ULONG EECONTEXT_READNOTEMESSAGE = 0x00000004;

// A menu of the client. Items are inserted by position; commands are enabled by id.
class ClientMenu {
public:
    virtual BOOL Insert(UINT position, UINT flags, UINT_PTR id, const char* text) = 0;
    // The item's former state (MF_ENABLED or MF_GRAYED), or -1 without such an item.
    virtual int Enable(UINT id, UINT enable) = 0;

protected:
    ~ClientMenu() = default;
};
using HMENU = ClientMenu*;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_GRAYED = 0x0001;

inline BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    return menu && (flags & MF_BYPOSITION) ? menu->Insert(position, flags & ~MF_BYPOSITION, id, text) : FALSE;
}
inline int EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    return menu ? menu->Enable(id, enable) : -1;
}

struct TBENTRY;
struct TBBUTTON;

struct IExchExtCallback : IUnknown {
    virtual HRESULT GetVersion(ULONG* version, ULONG flags) = 0;
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT GetMenu(HMENU* menu) = 0;
    // The message store and the item the context is about (the message being written).
    virtual HRESULT GetObject(IUnknown** store, IMAPIProp** object) = 0;
    // The menu that holds the client's command `command` and the command's position in it.
    virtual HRESULT GetMenuPos(UINT command, HMENU* menu, ULONG* firstPosition, ULONG* lastPosition,
                               ULONG flags) = 0;
};
using LPEXCHEXTCALLBACK = IExchExtCallback*;
CORVANE_INTERFACE(IExchExtCallback, IUnknown, IID_IExchExtCallback)

struct IExchExt : IUnknown {
    // S_OK to be loaded in `context`, S_FALSE to decline.
    virtual HRESULT Install(IExchExtCallback* callback, ULONG context, ULONG flags) = 0;
};
using LPEXCHEXT = IExchExt*;
CORVANE_INTERFACE(IExchExt, IUnknown, IID_IExchExt)

struct IExchExtCommands : IUnknown {
    // Adds the extension's commands, numbering them from *commandBase on (which the extension advances).
    virtual HRESULT InstallCommands(IExchExtCallback* callback, HWND window, HMENU menu, UINT* commandBase,
                                    TBENTRY* toolbars, UINT toolbarCount, ULONG flags) = 0;
    virtual void InitMenu(IExchExtCallback* callback) = 0;
    // S_OK when the extension carried the command out, S_FALSE to leave it to the client.
    virtual HRESULT DoCommand(IExchExtCallback* callback, UINT command) = 0;
    virtual HRESULT Help(IExchExtCallback* callback, UINT command) = 0;
    virtual HRESULT QueryHelpText(UINT command, ULONG flags, LPSTR text, UINT size) = 0;
    virtual HRESULT QueryButtonInfo(ULONG toolbar, UINT button, TBBUTTON* description, LPSTR text, UINT size,
                                    ULONG flags) = 0;
    virtual HRESULT ResetToolbar(ULONG toolbar, ULONG flags) = 0;
};
CORVANE_INTERFACE(IExchExtCommands, IUnknown, IID_IExchExtCommands)

// Files the client attaches to or saves from a message. S_FALSE leaves the client to do its own.
struct IExchExtAttachedFileEvents : IUnknown {
    virtual HRESULT OnReadPattFromSzFile(IAttach* attachment, LPSTR file, ULONG flags) = 0;
    virtual HRESULT OnWritePattToSzFile(IAttach* attachment, LPSTR file, ULONG flags) = 0;
    virtual HRESULT QueryDisallowOpenPatt(IAttach* attachment) = 0;
    virtual HRESULT OnOpenPatt(IAttach* attachment) = 0;
    virtual HRESULT OnOpenSzFile(LPSTR file, ULONG flags) = 0;
};
CORVANE_INTERFACE(IExchExtAttachedFileEvents, IUnknown, IID_IExchExtAttachedFileEvents)

// The one export of an extension library: a new extension object, or null.
using ExchEntryPointFunction = IExchExt* (*)();
