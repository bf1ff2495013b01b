// The automation object the cross-process tests lend and call: each member exercises one way values and
// objects travel between processes.
#pragma once

#include "corvane/com/automation.h"
#include "corvane/com/persist.h"

inline constexpr CLSID CLSID_TestPeer{
    0x5E1A0C10, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};
// A dispatch interface of the peer's own identifier, answered by its IDispatch.
inline constexpr IID IID_ITestPeer{
    0x5E1A0C11, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};

namespace corvane::testing {

enum PeerMember : DISPID {
    kEcho = 1,      // (value) -> the value
    kCallBack = 2,  // (dispatch, member) -> what the dispatch's member answers
    kIsSelf = 3,    // (unknown) -> whether it is this very object
    kMakeChild = 4, // () -> a new peer object
    kLive = 5,      // () -> how many peer objects live in the process
    kRegister = 6,  // (unknown, name) -> registers it under "!name" in the process's table
    kFail = 7,      // () -> an exception "refused"
    kLookup = 8,    // (name, member) -> the member of the object running under "!name"
    kProcess = 9,   // () -> the process number
};

// A new peer object (one reference); `onLastPeerObject`'s callback runs when the process's last one goes.
IDispatch* makePeerObject();
LONG livePeerObjects();
void onLastPeerObject(void (*callback)());

} // namespace corvane::testing
