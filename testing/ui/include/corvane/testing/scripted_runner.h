// The modal runner of tests. The test lists, in order, each dialog, message box, chooser and menu it expects;
// a script answers each. Anything unexpected, out of order or never shown fails the test with what it was.
#pragma once

#include "corvane/testing/scripted_dialog.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/window_constants.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {

class ScriptedRunner : public corvane::ui::ModalRunner {
public:
    using DialogScript = std::function<void(ScriptedDialog&)>;

    ScriptedRunner();
    ~ScriptedRunner() override;

    // A dialog by template id (a sheet by its caption's string id) or by caption.
    ScriptedRunner& ExpectDialog(UINT templateId, DialogScript script);
    ScriptedRunner& ExpectDialog(const std::string& caption, DialogScript script);
    // A message box with exactly this text, answered with `answer`.
    ScriptedRunner& ExpectMessageBox(const std::string& text, int answer = IDOK);
    ScriptedRunner& ExpectMessageBox(std::function<int(const corvane::ui::MessageBoxRequest&)> check);
    // A file pick: the file-system path chosen, handed over as the program's chooser hands it (empty:
    // cancelled), or a function that checks the request.
    ScriptedRunner& ExpectFile(const std::string& path);
    ScriptedRunner& ExpectFile(std::function<bool(corvane::ui::FileRequest&)> check);
    ScriptedRunner& ExpectFont(std::function<bool(corvane::ui::FontRequest&)> check);
    ScriptedRunner& ExpectColor(std::function<bool(corvane::ui::ColorRequest&)> check);
    ScriptedRunner& ExpectPrintSetup(std::function<bool(corvane::ui::PrintSetupRequest&)> check);
    // A popup menu: the function checks what is offered and returns the command chosen (0: none).
    ScriptedRunner& ExpectMenu(std::function<UINT(const corvane::ui::MenuRequest&)> choose);
    // A print request (dialog, direct or preview); the check answers it, e.g. with a PDF file to print into.
    ScriptedRunner& ExpectPrint(std::function<bool(corvane::ui::PrintRequest&)> check);

    bool Done() const { return m_expected.empty(); }
    const std::vector<corvane::ui::MessageBoxRequest>& MessageBoxes() const { return m_shown; }

    INT_PTR RunDialog(CDialog& dialog) override;
    int ShowMessageBox(const corvane::ui::MessageBoxRequest& request) override;
    bool ChooseFile(corvane::ui::FileRequest& request) override;
    bool ChooseFont(corvane::ui::FontRequest& request) override;
    bool ChooseColor(corvane::ui::ColorRequest& request) override;
    bool PrintSetup(corvane::ui::PrintSetupRequest& request) override;
    UINT TrackMenu(const corvane::ui::MenuRequest& request) override;
    bool PrintView(corvane::ui::PrintRequest& request) override;

private:
    enum class Kind { Dialog, MessageBox, File, Font, Color, PrintSetup, Menu, Print };
    struct Expected {
        Expected() = default;
        Expected(Kind k, std::string what) : kind(k), description(std::move(what)) {}
        Kind kind = Kind::Dialog;
        std::string description;
        UINT templateId = 0;
        std::string caption;
        DialogScript script;
        std::function<int(const corvane::ui::MessageBoxRequest&)> messageBox;
        std::function<bool(corvane::ui::FileRequest&)> file;
        std::function<bool(corvane::ui::FontRequest&)> font;
        std::function<bool(corvane::ui::ColorRequest&)> color;
        std::function<bool(corvane::ui::PrintSetupRequest&)> printSetup;
        std::function<UINT(const corvane::ui::MenuRequest&)> menu;
        std::function<bool(corvane::ui::PrintRequest&)> print;
    };
    // The next expectation when it is of `kind`; otherwise the test fails with `shown`.
    bool Next(Kind kind, const std::string& shown, Expected& next);

    std::deque<Expected> m_expected;
    std::vector<corvane::ui::MessageBoxRequest> m_shown;
    corvane::ui::ModalRunner* m_previous;
};

} // namespace corvane::testing
