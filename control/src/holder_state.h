// The states an inkmark holder shows, the control's and the embedding server's alike, and the text each
// one shows.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/cstring.h"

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
