/*
 * Answers the engine's dialogs and message boxes with nobody present. Constructing a
 * HeadlessRunner or HeadlessDialogs installs it globally and keeps the one it replaced, which the
 * destructor puts back, so nested instances must end in reverse order. Messages go out through
 * Print, which turns ANSI into UTF-8.
 */
#include "headless_runner.h"

#include "corvane/base/text.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/window_constants.h"

#include <cstdio>

namespace corvane::inkmark {

namespace {

void Print(FILE* stream, const std::string& ansi) {
    std::string text = corvane::ansiToUtf8(ansi);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::fprintf(stream, "%s\n", text.c_str());
}

// The answer of a box's default button.
int DefaultAnswer(UINT type) {
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO, plain MB_YESNO gives IDYES; MB_OKCANCEL reaches the
    // default case and gives IDOK.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

} // namespace

void PrintError(const std::string& ansi) {
    Print(stderr, ansi);
}

HeadlessRunner::HeadlessRunner() : previous_(corvane::ui::SetModalRunner(this)) {}

HeadlessRunner::~HeadlessRunner() {
    corvane::ui::SetModalRunner(previous_);
}

INT_PTR HeadlessRunner::RunDialog(CDialog& dialog) {
    auto* sheet = dynamic_cast<corvane::testing::DefinitionsStandIn*>(&dialog);
    if (!sheet || !definitions) {
        PrintError("unexpected dialog \"" + dialog.GetTemplate().caption + "\"");
        return IDCANCEL;
    }
    definitions(*sheet);
    // A script that returns without ending the sheet counts as a cancel.
    return dialog.IsEnded() ? dialog.GetModalResult() : IDCANCEL;
}

int HeadlessRunner::ShowMessageBox(const corvane::ui::MessageBoxRequest& request) {
    const UINT icon = request.type & MB_ICONMASK;
    // Zero means the box has no icon; it goes to stdout like an information box.
    Print(icon == 0 || icon == MB_ICONINFORMATION ? stdout : stderr, request.text);
    return DefaultAnswer(request.type);
}

bool HeadlessRunner::ChooseFile(corvane::ui::FileRequest& request) {
    if (files_.empty())
        return false;
    // Each path serves one chooser, so callers queue them in the order the choosers open.
    request.chosenPath = files_.front();
    files_.pop_front();
    return true;
}

HeadlessDialogs::HeadlessDialogs() : previous_(SetEngineDialogs(this)) {}

HeadlessDialogs::~HeadlessDialogs() {
    SetEngineDialogs(previous_);
}

int HeadlessDialogs::RunCertificateState(CWnd*, int state, ICertificate*) {
    PrintError("A certificate needs the user's trust (state " + std::to_string(state) +
               "); none is granted.");
    return 0;
}

CertSheetResult HeadlessDialogs::RunCertSheet(const CertSheetSetup& setup) {
    // Calling an empty std::function would throw, hence the test first.
    return certificateSheet ? certificateSheet(setup) : CertSheetResult{};
}

std::unique_ptr<IDefinitions> HeadlessDialogs::NewDefinitions(UINT captionId, CWnd* parent, UINT firstPage) {
    return corvane::testing::NewDefinitionsStandIn(captionId, parent, firstPage);
}

} // namespace corvane::inkmark
