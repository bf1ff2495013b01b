// The send call on xdg-email.
#include "corvane/devices/simple_mapi.h"

#include "corvane/base/files.h"
#include "corvane/base/process.h"
#include "corvane/base/text.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kComposer = "xdg-email";
constexpr const char* kSmtpPrefix = "SMTP:";

bool HasText(const char* text) {
    return text && *text;
}

// The address of a recipient: its address without the transport prefix, else its name.
const char* RecipientAddress(const MapiRecipDesc& recipient) {
    // An empty address counts as missing. The result can still be null when the name is null too;
    // IsPlainMailAddress refuses that.
    const char* address = HasText(recipient.lpszAddress) ? recipient.lpszAddress : recipient.lpszName;
    const size_t prefix = std::char_traits<char>::length(kSmtpPrefix);
    if (address && strncasecmp(address, kSmtpPrefix, prefix) == 0)
        address += prefix;
    return address;
}

} // namespace

// Collects the whole argument list before starting anything, so a bad attachment or recipient
// leaves no half-filled composer open. Recipients come last, after the options.
ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS, ULONG) {
    if (!message)
        return MAPI_E_FAILURE;
    std::vector<std::string> arguments{"--utf8"};
    if (HasText(message->lpszSubject))
        arguments.insert(arguments.end(), {"--subject", corvane::ansiToUtf8(message->lpszSubject)});
    if (HasText(message->lpszNoteText))
        arguments.insert(arguments.end(), {"--body", corvane::ansiToUtf8(message->lpszNoteText)});
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        const MapiFileDesc& file = message->lpFiles[i];
        // One attachment without a path fails the whole call rather than being left out unnoticed.
        if (!HasText(file.lpszPathName))
            return MAPI_E_FAILURE;
        arguments.insert(arguments.end(), {"--attach", corvane::fileSystemPath(file.lpszPathName)});
    }
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& recipient = message->lpRecips[i];
        // Recipients of other classes are skipped without a check, so they neither reach the
        // composer nor cause an error.
        if (recipient.ulRecipClass != MAPI_TO)
            continue;
        const char* address = RecipientAddress(recipient);
        // Checked after the "SMTP:" prefix is removed, so a '-' hidden behind the prefix is still
        // seen as leading.
        if (!corvane::devices::IsPlainMailAddress(address))
            return MAPI_E_UNKNOWN_RECIPIENT;
        arguments.push_back(corvane::ansiToUtf8(address));
    }
    const auto status = corvane::runProgram(kComposer, arguments);
    return status == 0u ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

namespace corvane::devices {

MapiSendMailProc FindMapiSendMail() {
    // Looks at PATH on each call, so the answer can change while the program runs.
    return findProgramOnPath(kComposer) ? &MAPISendMail : nullptr;
}

} // namespace corvane::devices
