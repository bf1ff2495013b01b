/*
 * Plays the mail client for an extension loaded from a library, with in-memory models of the menu,
 * message, attachments and rich edit. The constructor builds the windows and the callback,
 * LoadExtension hands that callback to the extension, and the extension then reaches the menu,
 * window and message through it. What the extension does is left in the message's attachment map
 * and the rich edit's record, which the accessors expose by reference. SaveMessage must run before
 * destruction for the embedded objects' contents to be kept, because teardown closes them without
 * saving.
 */
#include "corvane/testing/mail_host.h"

#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/object.h"
#include "corvane/com/persist.h"
#include "corvane/com/stream.h"
#include "corvane/testing/block_data_object.h"
#include "corvane/testing/rich_edit_window.h"
#include "corvane/ui/menu.h"

#include <algorithm>

namespace corvane::testing {
namespace {

constexpr const char* kExtensionsKey = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";
// Lies above the client's own ids 101 and 103, which is how ExtensionCommand tells added items
// from built-in ones.
constexpr UINT kFirstExtensionCommand = 1000;
constexpr int kBodyId = 2235;

// The client's menu: "File..." (101) and "Object..." (103) until an extension adds its own.
class MenuModel : public ClientMenu {
public:
    struct Item {
        std::string text;
        UINT id;
        bool enabled;
    };
    BOOL Insert(UINT position, UINT, UINT_PTR id, const char* text) override {
        // A position equal to the size appends; anything beyond is refused.
        if (position > items.size())
            return FALSE;
        // New items start disabled and stay so until Enable is called for their id.
        items.insert(items.begin() + position, Item{text ? text : "", UINT(id), false});
        return TRUE;
    }
    // Answers with the item's earlier state, or -1 when no item has the id. Only the MF_GRAYED bit
    // of the argument counts; a value without it enables the item.
    int Enable(UINT id, UINT enable) override {
        for (Item& item : items)
            if (item.id == id) {
                const int before = item.enabled ? MF_ENABLED : MF_GRAYED;
                item.enabled = !(enable & MF_GRAYED);
                return before;
            }
        return -1;
    }
    std::vector<Item> items{{"File...", 101, true}, {"Object...", 103, true}};
};

// Writes straight through to an entry of the message's attachment map, so it must not be used once
// DeleteAttach has erased that entry.
class Attachment : public ComObject<IAttach> {
public:
    explicit Attachment(MailAttachment& entry) : entry_(entry) {}

    HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) override {
        if (problems)
            *problems = nullptr;
        // Keeps the long member of each value whatever its tag says; a tag set twice holds the
        // later value.
        for (ULONG i = 0; i < count; ++i)
            entry_.properties[values[i].ulPropTag] = values[i].Value.l;
        return S_OK;
    }
    HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags, IUnknown** property) override {
        *property = nullptr;
        // The one property that opens is the data object, and only as a storage.
        if (tag != PR_ATTACH_DATA_OBJ || !iid || *iid != IID_IStorage)
            return E_NOINTERFACE;
        // The storage is made once and kept in the entry, so later opens reach the same contents.
        // Opening before it exists fails unless MAPI_CREATE is given.
        if (!entry_.storage) {
            if (!(flags & MAPI_CREATE))
                return E_FAIL;
            // TRUE ties the memory block to the byte array, so it is freed with the last
            // reference.
            ComPtr<ILockBytes> bytes;
            if (const HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()); FAILED(hr))
                return hr;
            if (const HRESULT hr = StgCreateDocfileOnILockBytes(
                    bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                    entry_.storage.put());
                FAILED(hr))
                return hr;
        }
        return entry_.storage.copyTo(reinterpret_cast<IStorage**>(property));
    }

private:
    MailAttachment& entry_;
};

class Message : public ComObject<IMessage> {
public:
    HRESULT SetProps(ULONG, LPSPropValue, SPropProblemArray**) override { return E_NOTIMPL; }
    HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, IUnknown**) override { return E_NOTIMPL; }
    // Numbers count up from 0 and are not reused: after creating 0 and 1 and deleting 1, the next
    // attachment is 2. Indexing the map with the new number creates its empty entry.
    HRESULT CreateAttach(LPCIID, ULONG, ULONG* number, IAttach** attachment) override {
        *number = next_++;
        ComPtr<IAttach> made;
        makeObject<IAttach, Attachment>(made, attachments[*number]);
        *attachment = made.detach();
        return S_OK;
    }
    // Erasing the entry also drops its hold on the storage; an unknown number gives E_INVALIDARG.
    HRESULT DeleteAttach(ULONG number, ULONG_PTR, IMAPIProgress*, ULONG) override {
        return attachments.erase(number) ? S_OK : E_INVALIDARG;
    }
    // std::map keeps each entry in place while others come and go, so attachment objects may point at it.
    std::map<ULONG, MailAttachment> attachments;

private:
    ULONG next_ = 0;
};

// The rich edit's site of an embedded object: the object activates in place in the body window.
class ClientSite : public ComObject<IOleClientSite, IOleInPlaceSite> {
public:
    ClientSite(HWND body, RichEditRecord& record) : body_(body), record_(record) {}

    HRESULT SaveObject() override { return S_OK; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetContainer(IUnknown** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    HRESULT GetWindow(HWND* window) override {
        *window = body_;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    // The count goes to the shared record, so activations through different sites add up.
    HRESULT OnInPlaceActivate() override {
        ++record_.inPlaceActivations;
        return S_OK;
    }
    HRESULT OnUIActivate() override { return S_OK; }
    // Position and clip are the same fixed rectangle, 100 wide and 50 high, so the object is not
    // clipped.
    HRESULT GetWindowContext(LPRECT position, LPRECT clip) override {
        *position = *clip = RECT{10, 10, 110, 60};
        return S_OK;
    }
    HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    HWND body_;
    RichEditRecord& record_;
};

// Serves as the body's OLE interface and owns the record that MailHost::RichEdit returns. The body
// handle must be set before a site is requested, since each site copies it when made.
class RecordingRichEdit : public ComObject<IRichEditOle> {
public:
    // Every call makes a new site, all of them reporting to the same record.
    HRESULT GetClientSite(IOleClientSite** site) override {
        ComPtr<IOleClientSite> made;
        makeObject<IOleClientSite, ClientSite>(made, body, record);
        *site = made.detach();
        return S_OK;
    }
    // As a rich edit does, the object gets its site and the host names it was given.
    HRESULT InsertObject(REOBJECT* object) override {
        // The structure size is checked as a version mark, and an entry without an object is
        // refused before anything is recorded.
        if (!object || object->cbStruct != sizeof(REOBJECT) || !object->poleobj)
            return E_INVALIDARG;
        if (object->polesite)
            object->poleobj->SetClientSite(object->polesite);
        // The latest names win, and names set after an insertion do not reach objects already
        // inserted.
        if (!record.hostNames.empty()) {
            const std::u16string application = ansiToWide(record.hostNames.back().first);
            const std::u16string document = ansiToWide(record.hostNames.back().second);
            object->poleobj->SetHostNames(application.c_str(), document.c_str());
        }
        // The object and storage are kept because SaveMessage writes one into the other and the
        // host's destructor closes the object.
        record.inserted.push_back({object->cp, object->dvaspect, object->dwFlags,
                                   ComPtr<IOleObject>(object->poleobj), ComPtr<IStorage>(object->pstg),
                                   object->polesite != nullptr});
        return S_OK;
    }
    HRESULT GetClipboardData(CHARRANGE*, DWORD, IDataObject** data) override {
        // Requests are counted whatever range or flags they carry, and each gets the same text.
        ++record.textRequests;
        const std::string rtf = "{\\rtf1\\ansi Dear Dana,\\par}";
        *data = MakeBlockDataObject(CLIPFORMAT(RegisterClipboardFormatA("Rich Text Format")),
                                    std::vector<BYTE>(rtf.begin(), rtf.end()))
                    .detach();
        return S_OK;
    }
    HRESULT SetHostNames(LPCSTR application, LPCSTR object) override {
        record.hostNames.emplace_back(application ? application : "", object ? object : "");
        return S_OK;
    }
    RichEditRecord record;
    HWND body = nullptr;
};

// The extension's way back to the client. It holds the menu and message as plain pointers without
// counting references, so both must outlive it.
class Callback : public ComObject<IExchExtCallback> {
public:
    Callback(ULONG build, HWND window, MenuModel* menu, IMessage* message)
        : build_(build), window_(window), menu_(menu), message_(message) {}

    HRESULT GetVersion(ULONG* version, ULONG flags) override {
        // Only the build version is answered; other version queries are refused.
        if (flags != EECBGV_GETBUILDVERSION)
            return E_INVALIDARG;
        *version = build_;
        return S_OK;
    }
    HRESULT GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    HRESULT GetMenu(HMENU* menu) override {
        *menu = menu_;
        return S_OK;
    }
    HRESULT GetObject(IUnknown** store, IMAPIProp** object) override {
        if (store)
            *store = nullptr;
        *object = message_;
        // The caller receives a reference of its own and must release it.
        message_->AddRef();
        return S_OK;
    }
    // Gives an item's zero-based index as both first and last position. With the initial menu, 103
    // is found at 1, so an extension that inserts after it passes 2, which Insert accepts as an
    // append.
    HRESULT GetMenuPos(UINT command, HMENU* menu, ULONG* first, ULONG* last, ULONG) override {
        const auto& items = menu_->items;
        const auto found = std::ranges::find(items, command, &MenuModel::Item::id);
        if (found == items.end())
            return E_FAIL;
        *menu = menu_;
        *first = *last = ULONG(found - items.begin());
        return S_OK;
    }

private:
    ULONG build_;
    HWND window_;
    MenuModel* menu_;
    IMessage* message_;
};

} // namespace

// Declared so that the callback, extension and commands are destroyed before the menu, windows and
// message they refer to.
struct MailHost::Parts {
    ComPtr<Message> message;
    ComPtr<RecordingRichEdit> richEdit;
    MenuModel menu;
    CWnd window;
    CWnd header;
    CWnd pane;
    // The message body: a rich-edit window that hands out its OLE interface.
    std::unique_ptr<RichEditWindow> body;
    ComPtr<IExchExtCallback> callback;
    ComPtr<IExchExt> extension;
    ComPtr<IExchExtCommands> commands;
};

MailHost::MailHost(ULONG buildVersion) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.message = ComPtr<Message>::attach(new Message);
    p.message->AddRef();
    p.richEdit = ComPtr<RecordingRichEdit>::attach(new RecordingRichEdit);
    p.richEdit->AddRef();
    // The message window: a header with the addresses first, then the pane that holds the body.
    p.window.Create(nullptr, "Message", 0, RECT{0, 0, 600, 400}, nullptr, 0);
    p.header.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 600, 80}, &p.window, 100);
    p.pane.Create(nullptr, nullptr, WS_CHILD, RECT{0, 80, 600, 400}, &p.window, 200);
    // The window needs the rich-edit interface at construction and the interface needs the
    // window's handle, so the handle is filled in after Create.
    p.body = std::make_unique<RichEditWindow>(p.richEdit.get());
    p.body->Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 600, 320}, &p.pane, kBodyId);
    p.richEdit->body = p.body->GetSafeHwnd();
    ComPtr<IExchExtCallback> callback;
    makeObject<IExchExtCallback, Callback>(callback, buildVersion, p.window.GetSafeHwnd(), &p.menu,
                                           static_cast<IMessage*>(p.message.get()));
    p.callback = callback;
}

MailHost::~MailHost() {
    Parts& p = *parts_;
    // The extension's interfaces and the callback are released while the windows, menu and message
    // still exist, since releasing them may run extension code.
    p.commands.reset();
    p.extension.reset();
    p.callback.reset();
    // The embedded objects leave the body before it goes, as a rich edit closes them.
    for (const auto& inserted : p.richEdit->record.inserted) {
        // Closing drops unsaved changes. Clearing the site afterwards makes the object let go of
        // it, as the site refers to the record and the body window.
        inserted.object->Close(OLECLOSE_NOSAVE);
        inserted.object->SetClientSite(nullptr);
    }
    p.richEdit->record.inserted.clear();
    // Windows go children first, in the reverse of their creation order.
    p.body->DestroyWindow();
    p.pane.DestroyWindow();
    p.header.DestroyWindow();
    p.window.DestroyWindow();
}

HRESULT MailHost::LoadExtension(const std::string& valueName) {
    Parts& p = *parts_;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    char value[1024] = "";
    // Passes the buffer's size in; a value that does not fit makes the query fail, which ends in
    // E_FAIL below.
    DWORD size = sizeof value;
    const LONG read =
        RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return E_FAIL;
    // "<version>;<library>;<entry point ordinal>;<contexts>"
    const std::string text = value;
    // For "4.0;ext.dll;1" the separators are at 3 and 11, so the library name is the 7 characters
    // from 4. A value with fewer than two separators is refused.
    const size_t first = text.find(';');
    const size_t second = first == std::string::npos ? first : text.find(';', first + 1);
    if (second == std::string::npos)
        return E_FAIL;
    HMODULE library = LoadLibraryA(text.substr(first + 1, second - first - 1).c_str());
    // The entry point is looked up by its exported name; the ordinal in the value is not used.
    auto entryPoint =
        library ? reinterpret_cast<ExchEntryPointFunction>(GetProcAddress(library, "ExchEntryPoint"))
                : nullptr;
    if (!entryPoint)
        return E_FAIL;
    p.extension = ComPtr<IExchExt>::attach(entryPoint());
    if (!p.extension)
        return E_FAIL;
    // The extension stays held even when Install declines, so Extension() can be non-null after a
    // failed load.
    const HRESULT installed = p.extension->Install(p.callback.get(), EECONTEXT_SENDNOTEMESSAGE, 0);
    // An extension without a command interface still gets Install's answer, but then Command
    // returns false and HelpText is empty.
    if (installed != S_OK || FAILED(p.extension.as(p.commands)))
        return installed;
    UINT base = kFirstExtensionCommand;
    p.commands->InstallCommands(p.callback.get(), p.window.GetSafeHwnd(), &p.menu, &base, nullptr, 0, 0);
    // Comes after InstallCommands because the items must exist before the extension can set their
    // state, and they were inserted disabled.
    p.commands->InitMenu(p.callback.get());
    return installed;
}

// Only S_OK counts as carried out; S_FALSE, by which an extension passes a command on, gives
// false.
bool MailHost::Command(UINT command) {
    Parts& p = *parts_;
    return p.commands && p.commands->DoCommand(p.callback.get(), command) == S_OK;
}

// Takes the first item in menu order whose id is 1000 or more, which need not be the lowest such
// id.
UINT MailHost::ExtensionCommand() const {
    for (const auto& item : parts_->menu.items)
        if (item.id >= kFirstExtensionCommand)
            return item.id;
    return 0;
}

std::vector<std::string> MailHost::MenuTexts() const {
    std::vector<std::string> texts;
    for (const auto& item : parts_->menu.items)
        texts.push_back(item.text);
    return texts;
}

// An id that is not in the menu counts as disabled.
bool MailHost::IsEnabled(UINT command) const {
    for (const auto& item : parts_->menu.items)
        if (item.id == command)
            return item.enabled;
    return false;
}

std::string MailHost::HelpText(UINT command) {
    char text[256] = "";
    // Gives an empty string both when no commands are loaded and when the extension does not
    // answer S_OK for this command.
    if (!parts_->commands ||
        parts_->commands->QueryHelpText(command, EECQHT_STATUS, text, sizeof text) != S_OK)
        return {};
    return text;
}

// The reference is to the live map, so later changes by the extension show through it.
const std::map<ULONG, MailAttachment>& MailHost::Attachments() const {
    return parts_->message->attachments;
}

const RichEditRecord& MailHost::RichEdit() const {
    return parts_->richEdit->record;
}

void MailHost::SaveMessage() {
    for (const auto& inserted : parts_->richEdit->record.inserted) {
        ComPtr<IPersistStorage> persist;
        // Objects inserted without a storage, or unable to persist to one, are passed over and the
        // rest are still saved.
        if (!inserted.storage || FAILED(inserted.object.as(persist)))
            continue;
        // TRUE says the storage is the one the object was loaded from. Save leaves the object
        // barred from writing to it until SaveCompleted, where null means it keeps the same
        // storage.
        if (SUCCEEDED(persist->Save(inserted.storage.get(), TRUE)))
            persist->SaveCompleted(nullptr);
        // Runs whether or not Save succeeded.
        inserted.storage->Commit(STGC_DEFAULT);
    }
}

HWND MailHost::Body() const {
    return parts_->body->GetSafeHwnd();
}

// Returns a borrowed pointer, valid while the host holds the extension; it is null before a
// successful load.
IUnknown* MailHost::Extension() const {
    return parts_->extension.get();
}

} // namespace corvane::testing
