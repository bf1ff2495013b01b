// The mail extension object: in a message window it adds the command "Inkmark ...", which asks for an
// inkmark file and embeds it in the message's body as the object that the registry makes for ".dmk" files.
#pragma once

#include "corvane/ole/exchange_extension.h"

#include <atomic>

class CInkmarkExchExt final : public IExchExt, public IExchExtAttachedFileEvents, public IExchExtCommands {
public:
    CInkmarkExchExt() = default;
    CInkmarkExchExt(const CInkmarkExchExt&) = delete;
    CInkmarkExchExt& operator=(const CInkmarkExchExt&) = delete;

    // IUnknown, the same for the three interfaces.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Install(IExchExtCallback* callback, ULONG context, ULONG flags) override;

    HRESULT OnReadPattFromSzFile(IAttach* attachment, LPSTR file, ULONG flags) override;
    HRESULT OnWritePattToSzFile(IAttach*, LPSTR, ULONG) override { return S_FALSE; }
    HRESULT QueryDisallowOpenPatt(IAttach*) override { return S_FALSE; }
    HRESULT OnOpenPatt(IAttach*) override { return S_FALSE; }
    HRESULT OnOpenSzFile(LPSTR, ULONG) override { return S_FALSE; }

    HRESULT InstallCommands(IExchExtCallback* callback, HWND window, HMENU menu, UINT* commandBase,
                            TBENTRY* toolbars, UINT toolbarCount, ULONG flags) override;
    void InitMenu(IExchExtCallback* callback) override;
    HRESULT DoCommand(IExchExtCallback* callback, UINT command) override;
    HRESULT Help(IExchExtCallback*, UINT) override { return S_OK; }
    HRESULT QueryHelpText(UINT command, ULONG flags, LPSTR text, UINT size) override;
    HRESULT QueryButtonInfo(ULONG, UINT, TBBUTTON*, LPSTR, UINT, ULONG) override { return S_FALSE; }
    HRESULT ResetToolbar(ULONG, ULONG) override { return S_FALSE; }

private:
    ~CInkmarkExchExt();
    // The file read into `attachment` when it is this extension's own insertion of an inkmark file; TRUE
    // when the object went into the body.
    BOOL ReadInkmarkFile(IAttach* attachment, const char* file);

    std::atomic<ULONG> m_refs{1};
    UINT m_commandId = 0;
    HWND m_bodyWindow = nullptr;
    IMessage* m_message = nullptr;
    IExchExtCallback* m_keptCallback = nullptr;
    BOOL m_insertFile = FALSE;
    BOOL m_ownInsertion = FALSE;
};

// The message body: the first window below `window`, depth first, whose control id is one of a body's.
HWND FindMessageBody(HWND window);
// The inkmark file embedded into `attachment` and inserted at the body's selection, its primary verb run.
HRESULT EmbedInkmarkFile(HWND body, IAttach* attachment, const char* file);
