// Simple MAPI's send call, carried out by the desktop's mail composer: `xdg-email` is started with an
// argument vector (never through a shell) and awaited. The composer only opens a message for the user:
// success means the message was handed over, never that it was sent.
#pragma once

#include "corvane/base/types.h"

using LHANDLE = ULONG_PTR;
using FLAGS = ULONG;

// Results of the send call.
inline constexpr ULONG SUCCESS_SUCCESS = 0;
inline constexpr ULONG MAPI_E_USER_ABORT = 1;
inline constexpr ULONG MAPI_E_FAILURE = 2;
inline constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
inline constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;

inline constexpr ULONG MAPI_LOGON_UI = 0x1;
inline constexpr ULONG MAPI_DIALOG = 0x8;
inline constexpr ULONG MAPI_TO = 1;

struct MapiRecipDesc {
    ULONG ulReserved = 0;
    ULONG ulRecipClass = 0;
    LPSTR lpszName = nullptr;
    LPSTR lpszAddress = nullptr; // "SMTP:" and the address, or the address alone
    ULONG ulEIDSize = 0;
    LPVOID lpEntryID = nullptr;
};

struct MapiFileDesc {
    ULONG ulReserved = 0;
    ULONG flFlags = 0;
    ULONG nPosition = 0;
    LPSTR lpszPathName = nullptr; // ANSI path of the file to attach
    LPSTR lpszFileName = nullptr;
    LPVOID lpFileType = nullptr;
};

struct MapiMessage {
    ULONG ulReserved = 0;
    LPSTR lpszSubject = nullptr;
    LPSTR lpszNoteText = nullptr;
    LPSTR lpszMessageType = nullptr;
    LPSTR lpszDateReceived = nullptr;
    LPSTR lpszConversationID = nullptr;
    FLAGS flFlags = 0;
    MapiRecipDesc* lpOriginator = nullptr;
    ULONG nRecipCount = 0;
    MapiRecipDesc* lpRecips = nullptr;
    ULONG nFileCount = 0;
    MapiFileDesc* lpFiles = nullptr;
};

// Opens a composer with the message's subject, note text, attachments and MAPI_TO recipients (texts are
// ANSI). The composer is started as: xdg-email --utf8 [--subject S] [--body N] [--attach PATH]...
// [ADDRESS]..., each an element of its own. SUCCESS_SUCCESS when it exits with 0; MAPI_E_UNKNOWN_RECIPIENT,
// with nothing started, for a recipient that is not a plain address; MAPI_E_FAILURE otherwise.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG reserved);

namespace corvane::devices {

using MapiSendMailProc = ULONG (*)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG);

// The send call when a composer can be reached (xdg-email on PATH); null when there is none, as when the
// mail library or its entry point is missing.
MapiSendMailProc FindMapiSendMail();

// A plain "local@domain": one '@' with text on both sides, no blank or control character, none of
// "?&%," (which would add fields or recipients to the composer's mailto address) and no leading '-'
// (which would read as an option).
bool IsPlainMailAddress(const char* address);

} // namespace corvane::devices
