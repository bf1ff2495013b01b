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

// The container's new names (a missing one empty) in place of `application` and `document`; whether either
// changed.
BOOL TakeContainerNames(LPCOLESTR newApplication, LPCOLESTR newDocument, CString& application,
                        CString& document);

// Registers `object` in the running object table under the item moniker of these names and `id`: the
// table's cookie and the moniker (one reference) go to `cookie` and `moniker`. FALSE, with nothing given,
// when the moniker cannot be made or registered.
BOOL RegisterInkmarkItem(const CString& application, const CString& document, DWORD id, IUnknown* object,
                         DWORD& cookie, IMoniker*& moniker);
// Takes the registration of `cookie` (when set) out of the table and releases `moniker`; both cleared.
void RevokeInkmarkItem(DWORD& cookie, IMoniker*& moniker);

// Whether `displayName` is an inkmark's of that document: "!", the names, and exactly 14 more characters
// (".Corva" and eight hexadecimal digits). Identifiers of fewer digits are not taken for inkmarks.
BOOL IsInkmarkPeerName(const CString& displayName, const CString& application, const CString& document);
// The last eight characters of a display name read as hexadecimal; 0 when they are not.
DWORD InkmarkPeerIdentifier(const CString& displayName);
// The larger of `id` and the largest identifier the inkmark's list already holds + 1: an inkmark made in the
// same second as one already running, or on a machine whose clock is behind the one that made an earlier
// inkmark, still gets an identifier of its own, and the largest.
DWORD FreeInkmarkIdentifier(CCryptData& inkmark, DWORD id);

// A walk over the document's running inkmarks: each peer name whose object is of the class registered for
// `progId` and answers `dispatchIid` goes to `visit` (its dispatch interface, the running object, the
// identifier its name ends with), until `visit` answers FALSE. The last answer (TRUE when there was no
// peer); FALSE when the class, the table or its list cannot be had. `listedAll` tells whether the table's
// list was whole: a process that did not answer in time leaves it short of what that process runs, which
// stops nothing else. Every call of the walk waits only as long as a table lookup.
using InkmarkPeerVisit = std::function<BOOL(IDispatch* peer, IUnknown* running, DWORD id)>;
BOOL ForEachInkmarkPeer(const char* progId, REFIID dispatchIid, const CString& application,
                        const CString& document, const InkmarkPeerVisit& visit, BOOL& listedAll);

// Has a peer register itself again: its member `member` with the application and document names and the
// object to register.
BOOL AskPeerToRegister(IDispatch* peer, DISPID member, const CString& application, const CString& document,
                       IUnknown* object);

// Empties the inkmark's identifier list and fills it again: the earlier inkmarks running now, through
// `collectRunning` (a collecting scan, its result returned), then the inkmark's own identifier, which a scan
// that fails never costs it. `ownId` becomes that identifier; without one (an empty list) nothing is done
// and the result is FALSE.
BOOL RefreshInkmarkPeers(CCryptData& inkmark, DWORD& ownId, const std::function<BOOL()>& collectRunning);

// One peer of a collecting scan for the inkmark whose own identifier is `ownId` (0 while it has none). A
// later inkmark is none of its earlier ones and the own identifier is no peer's: the own stays the largest
// of the list, and two unsigned inkmarks do not wait for each other. Any other peer's "full" answer
// (member `isFullObjects`) becomes `peersComplete` while that still holds, and its identifier joins the
// list. FALSE without a peer or an identifier, and when the identifier cannot be added (`continueScan`
// then 0: the scan stops).
BOOL CollectInkmarkPeer(CCryptData& inkmark, DWORD ownId, IDispatch* peer, DISPID isFullObjects, DWORD peerId,
                        BOOL& peersComplete, BOOL* continueScan);

// The rule of the earlier inkmarks: each identifier before the inkmark's own (the last of its list) names an
// inkmark of the document that must be running under its item moniker, and the one just before it must be
// valid too, unless `quick`, as `isValid` answers for the running object. `previousValid` is set first and
// cleared when an earlier inkmark is missing or its identifier cannot be read (one in a process that did
// not answer in time is not known to be missing: the rule fails, the flag stays). Whether the rule holds.
using EarlierInkmarkValid = std::function<BOOL(IUnknown* running)>;
BOOL CheckEarlierInkmarks(CCryptData& inkmark, const CString& application, const CString& document,
                          BOOL quick, BOOL& previousValid, const EarlierInkmarkValid& isValid);
