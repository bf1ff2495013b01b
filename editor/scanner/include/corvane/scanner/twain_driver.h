// The editor's side of scanning: loads the source manager, walks the protocol's states 1 to 7, lets the
// user choose a source, enables the default source with its own window, offers window messages to it,
// takes native transfers and steps back down. The main frame derives from it and supplies the commands,
// the one error message and the hand-off of each image.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/devices/twain.h"
#include "corvane/ui/wnd.h"

class CTwainDriver {
public:
    CTwainDriver();
    // Closes the session: the manager closed, its library given back.
    virtual ~CTwainDriver();
    CTwainDriver(const CTwainDriver&) = delete;
    CTwainDriver& operator=(const CTwainDriver&) = delete;

    // The native transfer loop.
    virtual void OnXferReady(MSG* msg);
    // The source asked to be closed: closes it.
    virtual void OnCloseDsReq();
    // An image transferred as a packed DIB in a global block the call takes over; frees it.
    virtual void OnImage(HGLOBAL image);
    virtual void OnStateChange(int state);
    // A failure to open the manager (0), open the default source (1) or enable it (2).
    virtual void OnError(int code);

    int GetState() const { return m_state; }
    void SetState(int state);
    TW_UINT16 GetLastReturnCode() const { return m_lastReturnCode; }
    void SetOwner(CWnd* window) { m_owner = window; }
    // `window`, else the stored owner, else the application's main window.
    CWnd* GetOwner(CWnd* window) const;

    // TRUE when the source manager can be loaded; the first answer is kept for the process.
    BOOL IsAvailable();
    BOOL LoadSourceManager();
    BOOL OpenSourceManager(CWnd* window);
    BOOL OpenDefaultSource();
    BOOL EnableSource(CWnd* window);
    BOOL DisableSource();
    BOOL CloseSource();
    BOOL CloseSourceManager(CWnd* window);
    BOOL UnloadSourceManager();
    BOOL EndXfer();
    BOOL AbortAllPending();
    // Steps down from the current state to `target`; FALSE as soon as a step fails.
    BOOL DropToState(int target, CWnd* window);
    // Opens the manager and the default source and enables it; on failure OnError and back to where it
    // started.
    BOOL PrepareToAcquire(CWnd* window);
    // Lets the user choose the default source; back to where it started afterwards.
    BOOL SelectSource(CWnd* window);
    // Offers a message of the thread to an enabled source; TRUE when the source took it.
    BOOL ProcessEvent(MSG* msg);

private:
    BOOL ManagerCall(TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data);
    BOOL SourceCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data);
    BOOL Call(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message,
              TW_MEMREF data);
    // The state a call leads to by its return code.
    void FollowCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data);

    int m_state = 1;
    int m_returnState = 1;
    TW_IDENTITY m_appId{};
    TW_UINT16 m_lastReturnCode = TWRC_SUCCESS;
    TW_USERINTERFACE m_ui{};
    int m_showUI = 1;
    TW_PENDINGXFERS m_pending{};
    CWnd* m_owner = nullptr;
};
