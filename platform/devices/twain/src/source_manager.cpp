// The source manager's entry point on SANE: one process-wide manager, as the protocol has it, with at
// most one source open.
#include "corvane/com/memory.h"
#include "corvane/devices/event_pump.h"
#include "corvane/devices/twain_source_manager.h"
#include "corvane/ui/cursor.h"
#include "remembered_source.h"
#include "sane_library.h"
#include "sane_source.h"
#include "source_chooser.h"
#include "source_window.h"

#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <thread>

namespace corvane::twain {

namespace {

// State shared by the functions below, in nested levels: library loaded, manager open, source
// open, window shown. Closing a level is refused while the one inside it is still held; only
// Shutdown unwinds them all at once.
struct Manager {
    std::unique_ptr<SaneLibrary> sane;
    // Successful Load calls not yet matched by Free; the manager shuts down when this returns to
    // zero.
    int loads = 0;
    bool open = false;
    std::optional<std::vector<DeviceEntry>> devices; // SANE's devices, looked for once while open
    CWnd* parent = nullptr;
    std::map<TW_UINT32, std::string> identities; // identities handed out: id to device name
    // Starts at 1 because RequestedDevice reads id 0 as "no identity given". Closing the manager
    // does not reset it, so an id from an earlier session does not name a device in a later one.
    TW_UINT32 nextId = 1;
    std::unique_ptr<SaneSource> source;
    // The id SaneEntry demands of a source call's destination; 0 while no source is open.
    TW_UINT32 sourceId = 0;
    std::string sourceDevice;
    std::unique_ptr<SourceWindow> window;
    CWnd* eventTarget = nullptr;
    std::deque<TW_UINT16> events;
    // Set when ProcessEvent hands out MSG_XFERREADY, not when Scan is pressed; TransferNative
    // refuses to run without it.
    bool transferReady = false;
};

// Never destroyed: a source window outliving the program's windows would be destroyed too late.
Manager& TheManager() {
    static auto* manager = new Manager;
    return *manager;
}

// Text is cut to leave at least two zero bytes at the end: in TWAIN's 34-byte TW_STR32 a
// 40-character name keeps its first 32 characters.
void CopyText(TW_STR32& field, const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 2));
}

// Runs `work` on a thread of its own while this thread keeps the program's windows painting and its timers
// running (the process's event pump; keys and clicks wait), under the wait cursor; returns the work's
// result. SANE's search for devices waits out the network backends' own timeouts: seconds on a machine
// without a scanner.
template <class Work> auto WhilePainting(Work work) {
    const CWaitCursor waiting;
    decltype(work()) result{};
    std::atomic<bool> done{false};
    // The result is written before `done` is set and read only after the join, so the two threads
    // never touch it at the same time.
    std::thread worker([&] {
        result = work();
        done = true;
    });
    while (!done) {
        corvane::devices::pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A std::thread destroyed while still joinable ends the program, so the join is needed even
    // though the work is finished by now.
    worker.join();
    return result;
}

// The devices SANE lists: looked for once while the manager is open, so that choosing or opening a source
// waits for one search only.
const std::vector<DeviceEntry>& ListDevices() {
    Manager& m = TheManager();
    if (m.devices)
        return *m.devices;
    const SaneLibrary& sane = *m.sane;
    // The worker fills only its own list; the manager's copy is assigned on the calling thread
    // once the worker has been joined.
    m.devices = WhilePainting([&sane] {
        const SANE_Device** list = nullptr;
        std::vector<DeviceEntry> devices;
        // A failed search returns an empty list, and that is kept like any other: the next search
        // comes only after the manager is closed and opened again.
        if (sane.getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
            return devices;
        const auto text = [](SANE_String_Const s) { return std::string(s ? s : ""); };
        // SANE ends the array with a null pointer and keeps ownership of it, hence the copied
        // strings. Entries without a name are left out, since a device is opened by its name.
        for (; *list; ++list)
            if ((*list)->name && *(*list)->name)
                devices.push_back({text((*list)->name), text((*list)->vendor), text((*list)->model)});
        return devices;
    });
    return *m.devices;
}

// The device last chosen when it is still there, else the first one; nothing without devices.
std::optional<size_t> DefaultDevice(const std::vector<DeviceEntry>& devices) {
    if (devices.empty())
        return std::nullopt;
    const std::string remembered = ReadRememberedSource();
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const DeviceEntry& d) { return d.name == remembered; });
    // With test:0 and test:1 listed, a remembered test:1 gives index 1; a remembered name that is
    // no longer listed gives 0.
    return found == devices.end() ? 0 : size_t(found - devices.begin());
}

// An identity the application may open the device by.
void Describe(TW_IDENTITY& identity, const DeviceEntry& device) {
    Manager& m = TheManager();
    identity = TW_IDENTITY{};
    // Each call hands out a new id, even for a device described before; the earlier ids go on
    // working until the manager closes.
    identity.Id = m.nextId++;
    identity.Version.MajorNum = 1;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 6;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(identity.Manufacturer, device.vendor);
    CopyText(identity.ProductFamily, device.model);
    CopyText(identity.ProductName, device.name);
    // Keeps the full name, because CopyText may have shortened the one in ProductName.
    m.identities[identity.Id] = device.name;
}

// The device an open request names: by an identity handed out, by its name, or the default one.
std::optional<std::string> RequestedDevice(const TW_IDENTITY& identity) {
    Manager& m = TheManager();
    // The id comes first, as it finds the full device name without a search. An unknown id is no
    // error: the request then goes by its name.
    if (const auto known = m.identities.find(identity.Id); identity.Id != 0 && known != m.identities.end())
        return known->second;
    const std::vector<DeviceEntry>& devices = ListDevices();
    if (identity.ProductName[0] != '\0') {
        // The application fills this field, so the length is bounded in case no terminator is
        // there.
        const std::string name(identity.ProductName,
                               strnlen(identity.ProductName, sizeof identity.ProductName));
        for (const DeviceEntry& device : devices)
            if (device.name == name)
                return device.name;
        // A name that is not listed fails instead of falling back to the default device.
        return std::nullopt;
    }
    if (const std::optional<size_t> index = DefaultDevice(devices))
        return devices[*index].name;
    return std::nullopt;
}

// Queues the message before posting, so that the posted one finds it in ProcessEvent. The post
// carries no code of its own and serves only to wake the application.
void Notify(TW_UINT16 message) {
    Manager& m = TheManager();
    m.events.push_back(message);
    if (m.eventTarget)
        m.eventTarget->PostMessage(kSourceEventMessage);
}

// Also drops queued messages and readiness, so that nothing from this session reaches the next
// Enable. Works without a window too, as Shutdown needs.
void CloseWindow() {
    Manager& m = TheManager();
    if (m.window)
        m.window->DestroyWindow();
    m.window.reset();
    m.events.clear();
    m.transferReady = false;
}

// `data` points to a handle that holds a CWnd pointer; null leaves the manager without a parent.
// The open check comes first, so SANE is not initialised twice.
TW_UINT16 OpenManager(TW_MEMREF data) {
    Manager& m = TheManager();
    SANE_Int version = 0;
    if (m.open || m.sane->init(&version, nullptr) != SANE_STATUS_GOOD)
        return TWRC_FAILURE;
    m.open = true;
    m.devices.reset();
    m.parent = data ? static_cast<CWnd*>(*static_cast<TW_HANDLE*>(data)) : nullptr;
    return TWRC_SUCCESS;
}

TW_UINT16 CloseManager() {
    Manager& m = TheManager();
    if (!m.open || m.source)
        return TWRC_FAILURE;
    m.sane->exit();
    m.open = false;
    m.devices.reset();
    m.parent = nullptr;
    m.identities.clear();
    return TWRC_SUCCESS;
}

TW_UINT16 GetDefault(TW_IDENTITY* identity) {
    const std::vector<DeviceEntry>& devices = ListDevices();
    const std::optional<size_t> index = DefaultDevice(devices);
    if (!identity || !index)
        return TWRC_FAILURE;
    Describe(*identity, devices[*index]);
    return TWRC_SUCCESS;
}

// The choice is stored before it is described, and failing to store it fails the call. Cancelling
// leaves both the stored choice and the caller's identity as they were.
TW_UINT16 UserSelect(TW_IDENTITY* identity) {
    const std::vector<DeviceEntry>& devices = ListDevices();
    const std::optional<size_t> current = DefaultDevice(devices);
    if (!identity || !current)
        return TWRC_FAILURE;
    const std::optional<size_t> chosen = ChooseSource(devices, *current);
    if (!chosen)
        return TWRC_CANCEL;
    if (!RememberSource(devices[*chosen].name))
        return TWRC_FAILURE;
    Describe(*identity, devices[*chosen]);
    return TWRC_SUCCESS;
}

// On success the caller's identity is overwritten with a fresh one, whose id must accompany the
// calls to this source. A failed open leaves no source, so another attempt is possible.
TW_UINT16 OpenSource(TW_IDENTITY* identity) {
    Manager& m = TheManager();
    if (!identity || m.source)
        return TWRC_FAILURE;
    const std::optional<std::string> device = RequestedDevice(*identity);
    if (!device)
        return TWRC_FAILURE;
    m.source = SaneSource::Open(*m.sane, *device);
    if (!m.source)
        return TWRC_FAILURE;
    const std::vector<DeviceEntry>& devices = ListDevices();
    const auto listed =
        std::find_if(devices.begin(), devices.end(), [&](const DeviceEntry& d) { return d.name == *device; });
    // A device absent from the list is described by its name alone.
    Describe(*identity, listed != devices.end() ? *listed : DeviceEntry{*device, {}, {}});
    m.sourceId = identity->Id;
    m.sourceDevice = *device;
    return TWRC_SUCCESS;
}

// Refused while the window exists, so Disable has to come first. Reached through both ManagerCall
// and SourceCall.
TW_UINT16 CloseSource() {
    Manager& m = TheManager();
    if (!m.source || m.window)
        return TWRC_FAILURE;
    m.source.reset();
    m.sourceId = 0;
    m.sourceDevice.clear();
    return TWRC_SUCCESS;
}

TW_UINT16 Enable(TW_USERINTERFACE* ui) {
    Manager& m = TheManager();
    if (!ui || m.window)
        return TWRC_FAILURE;
    // Without a window of its own in the request, the source posts to the parent given when the
    // manager was opened.
    m.eventTarget = ui->hParent ? static_cast<CWnd*>(ui->hParent) : m.parent;
    m.window = std::make_unique<SourceWindow>(m.sourceDevice, Notify);
    if (!m.window->Open()) {
        // An existing window means "enabled" to Disable and CloseSource, so one that failed to
        // open must not stay.
        m.window.reset();
        return TWRC_FAILURE;
    }
    return TWRC_SUCCESS;
}

TW_UINT16 Disable() {
    if (!TheManager().window)
        return TWRC_FAILURE;
    CloseWindow();
    return TWRC_SUCCESS;
}

// Whether `widget` is the source window or lies inside it.
bool IsSourceWidget(void* widget) {
    const Manager& m = TheManager();
    QWidget* window = m.window ? m.window->GetSafeWidget() : nullptr;
    return window && widget && (widget == window || window->isAncestorOf(static_cast<QWidget*>(widget)));
}

// Each posted wake-up takes one message off the queue: pressing Scan yields TWRC_DSEVENT with
// MSG_XFERREADY. Input for the source's window is also TWRC_DSEVENT, but with MSG_NULL; the rest
// is the application's own.
TW_UINT16 ProcessEvent(TW_EVENT* event) {
    Manager& m = TheManager();
    if (!event || !event->pEvent)
        return TWRC_FAILURE;
    const MSG& msg = *static_cast<MSG*>(event->pEvent);
    event->TWMessage = MSG_NULL;
    if (msg.message == kSourceEventMessage && !m.events.empty()) {
        event->TWMessage = m.events.front();
        m.events.pop_front();
        if (event->TWMessage == MSG_XFERREADY)
            m.transferReady = true;
        return TWRC_DSEVENT;
    }
    return IsSourceWidget(msg.hwnd) ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
}

// Scans one frame into a movable global block, handed over unlocked; the caller must free it. Once
// the scan is attempted, any result but TWRC_XFERDONE leaves the handle null.
TW_UINT16 TransferNative(HGLOBAL* handle) {
    Manager& m = TheManager();
    if (!handle || !m.transferReady)
        return TWRC_FAILURE;
    *handle = nullptr;
    std::optional<std::vector<BYTE>> dib = m.source->ScanFrame();
    // A failed scan counts as cancelled, and readiness stays set until the application ends the
    // transfer.
    if (!dib)
        return TWRC_CANCEL;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib->size());
    void* bytes = block ? GlobalLock(block) : nullptr;
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return TWRC_CANCEL;
    }
    std::memcpy(bytes, dib->data(), dib->size());
    GlobalUnlock(block);
    *handle = block;
    return TWRC_XFERDONE;
}

// A count of 0 says no further image is waiting; the next one needs another MSG_XFERREADY.
TW_UINT16 EndTransfer(TW_PENDINGXFERS* pending) {
    Manager& m = TheManager();
    if (!pending)
        return TWRC_FAILURE;
    m.transferReady = false;
    pending->Count = 0;
    return TWRC_SUCCESS;
}

TW_UINT16 ManagerCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    const Manager& m = TheManager();
    if (group != DG_CONTROL)
        return TWRC_FAILURE;
    // Opening is handled ahead of the open check, which would otherwise refuse it.
    if (argument == DAT_PARENT && message == MSG_OPENDSM)
        return OpenManager(data);
    if (!m.open)
        return TWRC_FAILURE;
    if (argument == DAT_PARENT && message == MSG_CLOSEDSM)
        return CloseManager();
    if (argument != DAT_IDENTITY)
        return TWRC_FAILURE;
    auto* identity = static_cast<TW_IDENTITY*>(data);
    switch (message) {
    case MSG_GETDEFAULT:
        return GetDefault(identity);
    case MSG_USERSELECT:
        return UserSelect(identity);
    case MSG_OPENDS:
        return OpenSource(identity);
    case MSG_CLOSEDS:
        return CloseSource();
    default:
        return TWRC_FAILURE;
    }
}

TW_UINT16 SourceCall(TW_UINT32 group, TW_UINT16 argument, TW_UINT16 message, TW_MEMREF data) {
    if (group == DG_IMAGE)
        return argument == DAT_IMAGENATIVEXFER && message == MSG_GET
                   ? TransferNative(static_cast<HGLOBAL*>(data))
                   : TWRC_FAILURE;
    if (group != DG_CONTROL)
        return TWRC_FAILURE;
    switch (argument) {
    case DAT_IDENTITY:
        return message == MSG_CLOSEDS ? CloseSource() : TWRC_FAILURE;
    case DAT_USERINTERFACE:
        return message == MSG_ENABLEDS    ? Enable(static_cast<TW_USERINTERFACE*>(data))
               : message == MSG_DISABLEDS ? Disable()
                                          : TWRC_FAILURE;
    case DAT_EVENT:
        return message == MSG_PROCESSEVENT ? ProcessEvent(static_cast<TW_EVENT*>(data)) : TWRC_FAILURE;
    case DAT_PENDINGXFERS:
        return message == MSG_ENDXFER || message == MSG_RESET
                   ? EndTransfer(static_cast<TW_PENDINGXFERS*>(data))
                   : TWRC_FAILURE;
    default:
        return TWRC_FAILURE;
    }
}

// A null destination addresses the manager, any other the open source. Only the id is compared:
// with source 3 open, a destination with id 103 fails even if its other fields match.
TW_UINT16 SaneEntry(TW_IDENTITY*, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                    TW_UINT16 message, TW_MEMREF data) {
    const Manager& m = TheManager();
    if (!m.sane)
        return TWRC_FAILURE;
    if (!destination)
        return ManagerCall(group, argument, message, data);
    if (!m.source || destination->Id != m.sourceId)
        return TWRC_FAILURE;
    return SourceCall(group, argument, message, data);
}

// Ends whatever the application left open when it gives the manager back.
void Shutdown() {
    Manager& m = TheManager();
    // The order matters: window, then source, then SANE's exit, and the library last, since the
    // steps before it still call into it.
    CloseWindow();
    m.source.reset();
    m.sourceId = 0;
    if (m.open)
        m.sane->exit();
    m.open = false;
    m.devices.reset();
    m.identities.clear();
    m.sane.reset();
}

// Not owned; null selects the built-in SANE loader.
SourceManagerLoader* g_loader = nullptr;

SourceManagerLoader& CurrentLoader() {
    static SaneSourceManagerLoader sane;
    return g_loader ? *g_loader : sane;
}

} // namespace

// Only the first call loads the library. Later ones share it and raise the count, whatever file
// name their loader holds; a failed load is not counted.
std::optional<SourceManagerLibrary> SaneSourceManagerLoader::Load() {
    Manager& m = TheManager();
    if (!m.sane) {
        m.sane = LoadSaneLibrary(m_fileName);
        if (!m.sane)
            return std::nullopt;
    }
    ++m.loads;
    return SourceManagerLibrary{m.sane->handle, SaneEntry};
}

// A handle other than the loaded library's is ignored. After two loads, the first Free only lowers
// the count and the second shuts down.
void SaneSourceManagerLoader::Free(const SourceManagerLibrary& library) {
    Manager& m = TheManager();
    if (!m.sane || library.handle != m.sane->handle || m.loads == 0)
        return;
    if (--m.loads == 0)
        Shutdown();
}

std::optional<SourceManagerLibrary> LoadSourceManager() {
    return CurrentLoader().Load();
}

// Goes to the loader set now, so the one that loaded the library must still be in place.
void FreeSourceManager(const SourceManagerLibrary& library) {
    CurrentLoader().Free(library);
}

// Returns the previous loader so that the caller can put it back; null restores the built-in one.
SourceManagerLoader* SetSourceManagerLoader(SourceManagerLoader* loader) {
    SourceManagerLoader* previous = g_loader;
    g_loader = loader;
    return previous;
}

} // namespace corvane::twain
