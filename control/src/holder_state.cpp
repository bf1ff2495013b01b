#include "holder_state.h"

#include "corvane/engine/object_states.h"

CString HolderStateText(CObjectState& texts, DWORD state) {
    switch (state) {
    case kStateUnsigned:
        return texts.GetStateText(CObjectState::kUnsigned);
    case kStateVerified:
        return texts.GetStateText(CObjectState::kValid);
    case kStateInvalid:
        return texts.GetStateText(CObjectState::kInvalid);
    case kStateVerifiedInItself:
        return texts.GetStateText(CObjectState::kValid) + " in itself";
    default:
        return CString();
    }
}
