// The states an inkmark holder shows, the control's and the embedding server's alike, the text each one
// shows, and how a holder tells the user that its inkmark is not verified.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/cstring.h"
#include "corvane/ui/wnd.h"

class CObjectState;

enum HolderState : DWORD {
    kStateNothingKnown = 0,
    kStateUnsigned = 1,
    kStateVerified = 2,
    kStateInvalid = 3,
    kStateUnused = 4,
    kStateVerifiedInItself = 5, // verified without the document's earlier inkmarks
};

// The inkmark's own text for `state` (from its object-state part); empty for a state that shows none.
CString HolderStateText(CObjectState& texts, DWORD state);

// Tells the user that verification failed and why: `reason`, an engine string id (the reason a verification
// left in the inkmark's context; 0: none known), in a box under the holder's caption owned by `owner`.
void ShowNotVerified(UINT reason, HWND owner);
