// Engine message boxes by string id.
#include "corvane/engine/messages.h"

#include "corvane/engine/string_ids.h"
#include "corvane/ui/message_box.h"

#include <string>

namespace {

// Both texts come through the one string buffer, so each is copied before the next is loaded.
int ShowEngineBox(CWnd* owner, const CString& text, UINT captionId, UINT style) {
    const std::string caption = LoadEngineString(captionId ? captionId : corvane::engine::ids::kCaption);
    return corvane::ui::ShowMessageBox(owner, text.str(), caption, style, 0);
}

UINT ModalStyle(UINT style, BOOL systemModal) {
    return style | (systemModal ? MB_SYSTEMMODAL : MB_TASKMODAL);
}

} // namespace

void MessageBoxById(UINT textId, UINT style, BOOL systemModal, UINT captionId) {
    MessageBoxByText(CString(LoadEngineString(textId)), style, systemModal, captionId);
}

void MessageBoxByText(CString text, UINT style, BOOL systemModal, UINT captionId) {
    ShowEngineBox(nullptr, text, captionId, ModalStyle(style, systemModal));
}

int EngineMessageBox(UINT textId, CWnd* owner, UINT style) {
    return ShowEngineBox(owner, CString(LoadEngineString(textId)), 0, style | MB_SYSTEMMODAL);
}
