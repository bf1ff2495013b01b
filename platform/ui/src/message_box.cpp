/*
 * Message boxes from a text or a string id are put into one request, captioned with the
 * application name, for the current modal runner.
 */
#include "corvane/ui/message_box.h"

#include "corvane/ui/modal_runner.h"
#include "corvane/ui/ui_strings.h"

namespace {
std::string& appName() {
    static std::string name;
    return name;
}
} // namespace

const char* AfxGetAppName() {
    // The pointer is good only until AfxSetAppName changes the string.
    return appName().c_str();
}
void AfxSetAppName(const char* name) {
    appName() = name ? name : "";
}

int AfxMessageBox(const char* text, UINT type, UINT helpId) {
    return corvane::ui::ShowMessageBox(nullptr, text ? text : "", appName(), type, helpId);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    const std::string text = corvane::ui::LoadUiString(promptId).value_or(std::string());
    // A help id of UINT(-1) means none was given, so the prompt's own id stands in.
    return corvane::ui::ShowMessageBox(nullptr, text, appName(), type,
                                       helpId == UINT(-1) ? promptId : helpId);
}

namespace corvane::ui {
int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type, UINT helpId) {
    return CurrentModalRunner().ShowMessageBox(MessageBoxRequest{text, caption, type, helpId, owner});
}
} // namespace corvane::ui
