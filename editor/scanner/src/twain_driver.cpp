/*
 * Drives a TWAIN source through a state number that decides which calls are made. A public
 * operation checks m_state, sends its message through ManagerCall or SourceCall, and answers by
 * the state it finds afterwards; Call stores the return code and FollowCall turns it into the new
 * state. Acquiring climbs from 1 to 5, a source's event raises the state to 6, and OnXferReady
 * moves between 6 and 7 until no image is pending. The library, its entry point and the open
 * source's identity are shared by the process, while the state belongs to each driver.
 */
#include "corvane/scanner/twain_driver.h"

#include "corvane/devices/twain_source_manager.h"
#include "corvane/ui/app.h"

#include <cstring>

namespace {

// The source manager is one per process, as are the answer to whether it can be loaded and the identity
// of the source it opened.
corvane::twain::SourceManagerLibrary g_library;
// Null while no library is loaded; Call refuses to send anything then.
DSMENTRYPROC g_entry = nullptr;
int g_available = 0; // 0 not known yet, 1 available, -1 not available
// Filled in by the manager when the source is opened, and the destination of every SourceCall
// after that.
TW_IDENTITY g_source{};

// strncpy does not terminate a text that fills its limit; clearing the field first and leaving the
// last two bytes alone keeps it terminated. The array reference makes sizeof the size of the
// field, not of a pointer.
void CopyText(TW_STR32& field, const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 2);
}

} // namespace

CTwainDriver::CTwainDriver() {
    m_appId.Id = 0;
    m_appId.Version.MajorNum = 1;
    m_appId.Version.MinorNum = 0;
    m_appId.Version.Language = TWLG_USA;
    m_appId.Version.Country = TWCY_USA;
    CopyText(m_appId.Version.Info, "<?>");
    m_appId.ProtocolMajor = 1;
    m_appId.ProtocolMinor = 6;
    m_appId.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(m_appId.Manufacturer, "<?>");
    CopyText(m_appId.ProductFamily, "<?>");
    CopyText(m_appId.ProductName, "<?>");
}

// The derived part is already gone here, so the state changes reach this class's own empty
// OnStateChange and not an override.
CTwainDriver::~CTwainDriver() {
    CloseSourceManager(nullptr);
    UnloadSourceManager();
}

void CTwainDriver::OnCloseDsReq() {
    CloseSource();
}

void CTwainDriver::OnImage(HGLOBAL image) {
    GlobalFree(image);
}

void CTwainDriver::OnStateChange(int) {}

void CTwainDriver::OnError(int) {}

void CTwainDriver::SetState(int state) {
    // The state is stored first, so an override that asks GetState sees the new one. It is also
    // told when the number stays the same.
    m_state = state;
    OnStateChange(state);
}

CWnd* CTwainDriver::GetOwner(CWnd* window) const {
    if (window)
        return window;
    return m_owner ? m_owner : AfxGetMainWnd();
}

BOOL CTwainDriver::IsAvailable() {
    if (g_entry)
        return TRUE;
    // A successful first check has a side effect: the library stays loaded and this driver is in
    // state 2. Unloading does not reset the answer, so later checks need not load again.
    if (g_available == 0)
        g_available = LoadSourceManager() ? 1 : -1;
    return g_available == 1;
}

BOOL CTwainDriver::LoadSourceManager() {
    if (m_state > 1)
        return TRUE;
    if (const auto library = corvane::twain::LoadSourceManager()) {
        if (library->entry) {
            g_library = *library;
            g_entry = library->entry;
            g_available = 1;
            SetState(2);
        } else {
            // A library without an entry point is given back at once, and the state stays 1.
            corvane::twain::FreeSourceManager(*library);
        }
    }
    return m_state >= 2;
}

BOOL CTwainDriver::OpenSourceManager(CWnd* window) {
    if (LoadSourceManager() && m_state == 2) {
        TW_HANDLE parent = GetOwner(window);
        ManagerCall(DAT_PARENT, MSG_OPENDSM, &parent);
    }
    return m_state > 2;
}

BOOL CTwainDriver::OpenDefaultSource() {
    if (m_state == 3) {
        // A zero Id with an empty product name asks the manager for the default source. The
        // identity left by an earlier session has to be cleared or that source would be asked for
        // by name.
        g_source.Id = 0;
        g_source.ProductName[0] = '\0';
        ManagerCall(DAT_IDENTITY, MSG_OPENDS, &g_source);
    }
    return m_state == 4;
}

BOOL CTwainDriver::EnableSource(CWnd* window) {
    if (m_state == 4) {
        m_ui.ShowUI = TW_BOOL(m_showUI);
        m_ui.hParent = GetOwner(window);
        SourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
    }
    return m_state == 5;
}

BOOL CTwainDriver::DisableSource() {
    if (m_state == 5)
        SourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
    return m_state < 5;
}

BOOL CTwainDriver::CloseSource() {
    // When no call turns out to be needed, an old failure code must not look like the result of
    // closing.
    m_lastReturnCode = TWRC_SUCCESS;
    if (m_state == 5)
        DisableSource();
    if (m_state == 4)
        SourceCall(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_source);
    return m_state < 4;
}

BOOL CTwainDriver::CloseSourceManager(CWnd* window) {
    CloseSource();
    if (m_state > 2) {
        TW_HANDLE parent = GetOwner(window);
        ManagerCall(DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    return m_state < 3;
}

BOOL CTwainDriver::UnloadSourceManager() {
    m_lastReturnCode = TWRC_SUCCESS;
    // The library may go only once the manager is closed; from state 3 up nothing happens and the
    // answer is FALSE.
    if (m_state == 2) {
        corvane::twain::FreeSourceManager(g_library);
        g_library = {};
        g_entry = nullptr;
        SetState(1);
    }
    return m_state == 1;
}

BOOL CTwainDriver::EndXfer() {
    if (m_state == 7)
        SourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
    return m_state < 7;
}

BOOL CTwainDriver::AbortAllPending() {
    // From state 7 the current transfer ends first, which leads to 6 if more images wait or
    // straight to 5 if none do. Only in 6 is there something left to reset.
    EndXfer();
    if (m_state == 6)
        SourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
    return m_state < 6;
}

BOOL CTwainDriver::DropToState(int target, CWnd* window) {
    // A step may skip states, as 7 to 5 when no image is pending, so the state is read anew each
    // round. A step that answers TRUE has lowered it, which ends the loop for any target from 1
    // up.
    while (m_state > target) {
        BOOL stepped = FALSE;
        switch (m_state) {
        case 7:
            stepped = EndXfer();
            break;
        case 6:
            stepped = AbortAllPending();
            break;
        case 5:
            stepped = DisableSource();
            break;
        case 4:
            stepped = CloseSource();
            break;
        case 3:
            stepped = CloseSourceManager(window);
            break;
        default:
            stepped = UnloadSourceManager();
            break;
        }
        if (!stepped)
            return FALSE;
    }
    return TRUE;
}

BOOL CTwainDriver::PrepareToAcquire(CWnd* window) {
    m_returnState = m_state;
    m_owner = GetOwner(window);
    // OnError runs before stepping down, because the closing calls overwrite the last return code.
    const auto fail = [this](int code) {
        OnError(code);
        DropToState(m_returnState, nullptr);
        return FALSE;
    };
    // Each step is skipped if its state is already reached, so a call with an enabled source
    // simply succeeds.
    if (m_state < 3 && !OpenSourceManager(m_owner))
        return fail(0);
    if (m_state < 4 && !OpenDefaultSource())
        return fail(1);
    if (m_state < 5 && !EnableSource(m_owner))
        return fail(2);
    return TRUE;
}

BOOL CTwainDriver::SelectSource(CWnd* window) {
    m_returnState = m_state;
    m_owner = GetOwner(window);
    BOOL selected = FALSE;
    if (OpenSourceManager(m_owner)) {
        TW_IDENTITY identity{};
        // The default source is fetched into the identity that the selection dialog then starts
        // from; a failure here is not checked.
        ManagerCall(DAT_IDENTITY, MSG_GETDEFAULT, &identity);
        selected = ManagerCall(DAT_IDENTITY, MSG_USERSELECT, &identity);
        // A manager with no source to offer fails the choice; the user hears of it as of any failure. A
        // choice cancelled is no failure.
        if (!selected && m_lastReturnCode != TWRC_CANCEL)
            OnError(0);
    } else {
        OnError(0);
    }
    DropToState(m_returnState, nullptr);
    return selected;
}

BOOL CTwainDriver::ProcessEvent(MSG* msg) {
    if (m_state < 5)
        return FALSE;
    TW_EVENT event{msg, MSG_NULL};
    SourceCall(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // Taken before the switch, since the transfers and closing calls below replace the last return
    // code.
    BOOL handled = m_lastReturnCode == TWRC_DSEVENT;
    switch (event.TWMessage) {
    case MSG_NULL:
        handled = FALSE;
        break;
    case MSG_XFERREADY:
        OnXferReady(msg);
        break;
    case MSG_CLOSEDSREQ:
        OnCloseDsReq();
        CloseSourceManager(nullptr);
        UnloadSourceManager();
        break;
    default:
        break;
    }
    return handled;
}

void CTwainDriver::OnXferReady(MSG*) {
    do {
        HGLOBAL image = nullptr;
        SourceCall(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
        // Only a completed transfer hands over a block. A cancelled one also leads to state 7 and
        // still has to be ended below.
        if (m_lastReturnCode != TWRC_XFERDONE)
            image = nullptr;
        // A transfer that failed outright leaves the source waiting to transfer: the pending images are
        // given up, or the loop would ask again for ever.
        if (m_state == 6 && !AbortAllPending())
            break;
        // The transfer is ended before the image is handed on, so OnImage runs with the state
        // already at 6 or 5. Two images go 6, 7, 6, 7, 5.
        EndXfer();
        if (image)
            OnImage(image);
    } while (m_state == 6);
}

BOOL CTwainDriver::ManagerCall(TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    return Call(nullptr, DG_CONTROL, argument, message, data);
}

BOOL CTwainDriver::SourceCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    return Call(&g_source, group, argument, message, data);
}

BOOL CTwainDriver::Call(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message,
                        TW_MEMREF data) {
    if (!g_entry)
        return FALSE;
    m_lastReturnCode = g_entry(&m_appId, destination, group, argument, message, data);
    FollowCall(group, argument, message, data);
    // Completed transfers, source events and cancellations have codes of their own and answer
    // FALSE here; their callers read m_lastReturnCode.
    return m_lastReturnCode == TWRC_SUCCESS;
}

void CTwainDriver::FollowCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    // Transfers and events are followed before the success test below, because their usual answers
    // are not TWRC_SUCCESS.
    if (group == DG_IMAGE && argument == DAT_IMAGENATIVEXFER && message == MSG_GET) {
        SetState(m_lastReturnCode == TWRC_XFERDONE || m_lastReturnCode == TWRC_CANCEL ? 7 : 6);
        return;
    }
    if (argument == DAT_EVENT && message == MSG_PROCESSEVENT) {
        const TW_UINT16 answer = static_cast<TW_EVENT*>(data)->TWMessage;
        if (answer == MSG_XFERREADY)
            SetState(6);
        else if (answer == MSG_CLOSEDSREQ)
            SetState(5);
        return;
    }
    if (m_lastReturnCode != TWRC_SUCCESS)
        return;
    const struct {
        TW_UINT16 argument, message;
        int state;
    } transitions[] = {
        {DAT_PARENT, MSG_OPENDSM, 3},         {DAT_PARENT, MSG_CLOSEDSM, 2},
        {DAT_IDENTITY, MSG_OPENDS, 4},        {DAT_IDENTITY, MSG_CLOSEDS, 3},
        {DAT_USERINTERFACE, MSG_ENABLEDS, 5}, {DAT_USERINTERFACE, MSG_DISABLEDS, 4},
        {DAT_PENDINGXFERS, MSG_RESET, 5},
    };
    if (argument == DAT_PENDINGXFERS && message == MSG_ENDXFER) {
        SetState(static_cast<TW_PENDINGXFERS*>(data)->Count != 0 ? 6 : 5);
        return;
    }
    // A message without an entry, such as MSG_GETDEFAULT or MSG_USERSELECT, leaves the state as it
    // is.
    for (const auto& t : transitions)
        if (t.argument == argument && t.message == message)
            SetState(t.state);
}
