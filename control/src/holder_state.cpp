/*
 * Turns a holder's state into display text and reports a failed verification in a message box.
 */
#include "holder_state.h"

#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/message_box.h"
#include "corvane/ui/window_constants.h"

namespace {
// The holder's caption, in the control's and the server's tables alike.
constexpr UINT kHolderCaption = 508;
} // namespace

// Both verified states start from the same valid text; state 5 adds " in itself" to show that
// earlier inkmarks were left out. States 0, 4 and unknown values give an empty string.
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

void ShowNotVerified(UINT reason, HWND owner) {
    std::string text = LoadEngineString(corvane::engine::ids::kNotVerified);
    // The general sentence comes first; a nonzero reason follows after a blank line.
    if (reason)
        text += std::string("\n\n") + LoadEngineString(reason);
    corvane::ui::ShowMessageBox(CWnd::FromHandle(owner), text, corvane::loadString(kHolderCaption),
                                MB_ICONHAND, 0);
}
