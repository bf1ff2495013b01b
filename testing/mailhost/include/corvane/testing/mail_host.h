// A mail client's side of client extensions, as far as a test needs it: the extension named in the
// client's registry value loaded from its library, installed in a message window (a window tree whose body
// is a rich-edit window of control id 2235), given the client's menu and commands, and a message whose
// attachments keep their properties and an in-memory storage each. The body's rich-edit interface records
// what the extension does with it and answers for its text in Rich Text Format.
#pragma once

#include "corvane/ole/exchange_extension.h"
#include "corvane/ole/rich_edit_ole.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// The client's build version: major build 0x000D in the high word.
inline constexpr ULONG kClientBuildVersion = 0x000D0C2A;

struct MailAttachment {
    std::map<ULONG, LONG> properties;
    ComPtr<IStorage> storage; // made when the data object is first opened
};

struct RichEditRecord {
    std::vector<std::pair<std::string, std::string>> hostNames;
    struct Inserted {
        LONG cp;
        DWORD aspect;
        DWORD flags;
        ComPtr<IOleObject> object;
        ComPtr<IStorage> storage;
        bool withSite;
    };
    std::vector<Inserted> inserted;
    int textRequests = 0;
    // In-place activations through the sites the rich edit gave out.
    int inPlaceActivations = 0;
};

class MailHost {
public:
    explicit MailHost(ULONG buildVersion = kClientBuildVersion);
    ~MailHost();
    MailHost(const MailHost&) = delete;
    MailHost& operator=(const MailHost&) = delete;

    // Loads the extension that the value `valueName` of the client's extensions key names ("4.0;<path>;..."),
    // and installs it in the message window with its commands; Install's answer (E_FAIL when none loaded).
    HRESULT LoadExtension(const std::string& valueName);
    // The client's command `command` as the user picks it: offered to the extension first; true when the
    // extension carried it out.
    bool Command(UINT command);
    // The command id the extension's menu item has (0: none), and the menu's texts in order.
    UINT ExtensionCommand() const;
    std::vector<std::string> MenuTexts() const;
    bool IsEnabled(UINT command) const;
    std::string HelpText(UINT command);

    // The message's attachments, by number, as they are now.
    const std::map<ULONG, MailAttachment>& Attachments() const;
    const RichEditRecord& RichEdit() const;
    // The embedded objects saved into their storages, as the client saves the message.
    void SaveMessage();
    HWND Body() const;
    IUnknown* Extension() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace corvane::testing
