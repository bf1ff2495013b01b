/*
 * Answers the program's modal requests from a queue that the test fills beforehand, in place of a
 * user. The Expect methods append an entry and return the runner, so calls can be chained; the
 * methods the program reaches take the front entry through Next and pass the request to its
 * callback. Requests must arrive in the order they were expected: a wrong kind, one too many, or
 * an entry left over at the end is recorded as a test failure. An unexpected request gets a
 * declining answer, so the program can run on.
 */
#include "corvane/testing/scripted_runner.h"

#include "corvane/base/files.h"
#include "corvane/testing/dialog_looks.h"
#include "corvane/ui/dialog.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace corvane::testing {

using corvane::ui::ColorRequest;
using corvane::ui::FileRequest;
using corvane::ui::FontRequest;
using corvane::ui::MessageBoxRequest;
using corvane::ui::PrintSetupRequest;

ScriptedRunner::ScriptedRunner() : m_previous(corvane::ui::SetModalRunner(this)) {}

// The previous runner is put back first; whatever is still queued is then reported, so the runner
// must outlive the code under test.
ScriptedRunner::~ScriptedRunner() {
    corvane::ui::SetModalRunner(m_previous);
    for (const Expected& left : m_expected)
        ADD_FAILURE() << "expected " << left.description << " was never shown";
}

ScriptedRunner& ScriptedRunner::ExpectDialog(UINT templateId, DialogScript script) {
    Expected next{Kind::Dialog, "dialog " + std::to_string(templateId)};
    next.templateId = templateId;
    next.script = std::move(script);
    m_expected.push_back(std::move(next));
    return *this;
}

// A caption that is not empty makes RunDialog match by caption instead of by template number.
ScriptedRunner& ScriptedRunner::ExpectDialog(const std::string& caption, DialogScript script) {
    Expected next{Kind::Dialog, "dialog \"" + caption + "\""};
    next.caption = caption;
    next.script = std::move(script);
    m_expected.push_back(std::move(next));
    return *this;
}

// A wrong text is recorded as a failure, but the answer is given all the same.
ScriptedRunner& ScriptedRunner::ExpectMessageBox(const std::string& text, int answer) {
    return ExpectMessageBox([text, answer](const MessageBoxRequest& request) {
        EXPECT_EQ(request.text, text) << "message box text";
        return answer;
    });
}

ScriptedRunner& ScriptedRunner::ExpectMessageBox(std::function<int(const MessageBoxRequest&)> check) {
    Expected next{Kind::MessageBox, "a message box"};
    next.messageBox = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

// An empty path plays the user cancelling the chooser.
ScriptedRunner& ScriptedRunner::ExpectFile(const std::string& path) {
    return ExpectFile([path](FileRequest& request) {
        request.chosenPath = corvane::ansiPath(path);
        return !path.empty();
    });
}

ScriptedRunner& ScriptedRunner::ExpectFile(std::function<bool(FileRequest&)> check) {
    Expected next{Kind::File, "a file chooser"};
    next.file = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

ScriptedRunner& ScriptedRunner::ExpectFont(std::function<bool(FontRequest&)> check) {
    Expected next{Kind::Font, "a font chooser"};
    next.font = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

ScriptedRunner& ScriptedRunner::ExpectColor(std::function<bool(ColorRequest&)> check) {
    Expected next{Kind::Color, "a colour chooser"};
    next.color = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

ScriptedRunner& ScriptedRunner::ExpectPrintSetup(std::function<bool(PrintSetupRequest&)> check) {
    Expected next{Kind::PrintSetup, "the print setup"};
    next.printSetup = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

ScriptedRunner& ScriptedRunner::ExpectMenu(std::function<UINT(const corvane::ui::MenuRequest&)> choose) {
    Expected next{Kind::Menu, "a popup menu"};
    next.menu = std::move(choose);
    m_expected.push_back(std::move(next));
    return *this;
}

ScriptedRunner& ScriptedRunner::ExpectPrint(std::function<bool(corvane::ui::PrintRequest&)> check) {
    Expected next{Kind::Print, "a print request"};
    next.print = std::move(check);
    m_expected.push_back(std::move(next));
    return *this;
}

// Takes the front entry if it is of the wanted kind. On a mismatch the entry stays queued: if a
// font chooser appears while a message box is expected, the font chooser fails and the message box
// can still be met later.
bool ScriptedRunner::Next(Kind kind, const std::string& shown, Expected& next) {
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << shown;
        return false;
    }
    if (m_expected.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << shown << " while " << m_expected.front().description
                      << " was expected";
        return false;
    }
    // The entry leaves the queue before its callback runs, because a script may open another
    // dialog or message box, which comes back here and must find the entry after this one.
    next = std::move(m_expected.front());
    m_expected.pop_front();
    return true;
}

// Creates, shows, checks and scripts the dialog, then returns its result without a modal loop of
// its own: the script must close the dialog. If the window cannot be created, the result is -1 and
// the queue is untouched.
INT_PTR ScriptedRunner::RunDialog(CDialog& dialog) {
    if (!dialog.CreateModalWindow())
        return -1;
    const std::string caption = dialog.GetWindowTextString();
    const std::string shown = "dialog " + std::to_string(dialog.GetTemplateId()) + " \"" + caption + "\"";
    Expected next;
    if (!Next(Kind::Dialog, shown, next)) {
        dialog.DestroyWindow();
        return IDCANCEL;
    }
    // A dialog of the right kind but the wrong identity uses up the entry. It is still shown and
    // its looks are checked, but the script is skipped because it was written for other controls.
    const bool matches =
        next.caption.empty() ? next.templateId == dialog.GetTemplateId() : next.caption == caption;
    if (!matches)
        ADD_FAILURE() << "shown " << shown << " while " << next.description << " was expected";
    dialog.ShowModalWindow();
    // Pending layout and paint events must run before the looks are checked.
    QCoreApplication::processEvents();
    ExpectIconsDrawn(dialog, shown);
    ExpectLaidOut(dialog, shown);
    ScriptedDialog scripted(dialog);
    if (matches && next.script)
        next.script(scripted);
    // Checked again because the script may have changed icons or revealed other controls.
    ExpectIconsDrawn(dialog, shown);
    if (!dialog.IsEnded()) {
        ADD_FAILURE() << shown << " is still open after its script";
        dialog.EndDialog(IDCANCEL);
    }
    // The result is read while the window still exists.
    const INT_PTR result = dialog.GetModalResult();
    dialog.DestroyWindow();
    return result;
}

// The request is recorded even when unexpected. In that case a box with just an OK button answers
// IDOK, and any other type IDCANCEL.
int ScriptedRunner::ShowMessageBox(const MessageBoxRequest& request) {
    m_shown.push_back(request);
    Expected next;
    if (!Next(Kind::MessageBox, "message box \"" + request.text + "\"", next))
        return (request.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    return next.messageBox(request);
}

bool ScriptedRunner::ChooseFile(FileRequest& request) {
    Expected next;
    if (!Next(Kind::File,
              std::string(request.open ? "open" : "save") + " file chooser \"" + request.title + "\"", next))
        return false;
    return next.file(request);
}

bool ScriptedRunner::ChooseFont(FontRequest& request) {
    Expected next;
    if (!Next(Kind::Font, "font chooser", next))
        return false;
    return next.font(request);
}

bool ScriptedRunner::ChooseColor(ColorRequest& request) {
    Expected next;
    if (!Next(Kind::Color, "colour chooser", next))
        return false;
    return next.color(request);
}

bool ScriptedRunner::PrintSetup(PrintSetupRequest& request) {
    Expected next;
    if (!Next(Kind::PrintSetup, "print setup", next))
        return false;
    return next.printSetup(request);
}

UINT ScriptedRunner::TrackMenu(const corvane::ui::MenuRequest& request) {
    Expected next;
    if (!Next(Kind::Menu, "popup menu of " + std::to_string(request.items.size()) + " items", next))
        return 0;
    return next.menu(request);
}

bool ScriptedRunner::PrintView(corvane::ui::PrintRequest& request) {
    Expected next;
    if (!Next(Kind::Print, "print request", next))
        return false;
    return next.print(request);
}

} // namespace corvane::testing
