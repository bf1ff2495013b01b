// The names by which the inkmarks of one document find each other in the running object table: an item
// moniker "!<application>.<document>.Corva<identifier in upper-case hexadecimal>". The signing control and
// the embedding server both register and look up their inkmarks this way.
#pragma once

#include "corvane/com/automation.h"
#include "corvane/com/moniker.h"
#include "corvane/mfc/cstring.h"

#include <functional>

class CCryptData;

// "Corva" and the identifier in upper-case hexadecimal without leading zeros (26: "Corva1A").
CString InkmarkItemName(DWORD id);
// The application name, ".", the document name, "." and the item name.
CString InkmarkMonikerText(const CString& application, const CString& document, DWORD id);
// The item moniker of that text with the delimiter "!".
HRESULT CreateInkmarkItemMoniker(const CString& application, const CString& document, DWORD id,
                                 IMoniker** moniker);

// Whether `displayName` is an inkmark's of that document: "!", the names, and exactly 14 more characters
// (".Corva" and eight hexadecimal digits). Identifiers of fewer digits are not taken for inkmarks.
BOOL IsInkmarkPeerName(const CString& displayName, const CString& application, const CString& document);
// The last eight characters of a display name read as hexadecimal; 0 when they are not.
DWORD InkmarkPeerIdentifier(const CString& displayName);
// `id`, raised past every identifier the inkmark's list already holds: an inkmark made in the same second
// as one already running still gets an identifier of its own, and the largest.
DWORD FreeInkmarkIdentifier(CCryptData& inkmark, DWORD id);

// Every running inkmark of that document: a peer name whose object is of the class registered for
// `progId` and answers `dispatchIid`. `visit` gets its dispatch interface, the object as the table holds it
// and its identifier, and returns FALSE to end the walk. FALSE when the class, the table or its list
// cannot be had.
using InkmarkPeerVisit = std::function<BOOL(IDispatch* peer, IUnknown* object, DWORD id)>;
BOOL ForEachInkmarkPeer(const char* progId, REFIID dispatchIid, const CString& application,
                        const CString& document, const InkmarkPeerVisit& visit);

// Has a peer register itself again: its member `member` with the application and document names and the
// object to register.
BOOL AskPeerToRegister(IDispatch* peer, DISPID member, const CString& application, const CString& document,
                       IUnknown* object);
