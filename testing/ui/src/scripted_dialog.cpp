/*
 * Drives an open dialog from a test as a user would: a control is found by its number, and its Qt
 * widget is then read or given input. The lookup records a test failure for an unknown number and
 * returns null, and the callers then fall back to an empty or neutral answer. Methods such as
 * Click and Type focus the control first and run the event loop afterwards, so that what they set
 * off has happened before the script goes on. Text is converted between the program's ANSI strings
 * and Qt's Unicode on the way.
 */
#include "corvane/testing/scripted_dialog.h"

#include "corvane/base/text.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/help.h"
#include "corvane/ui/stock_icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace corvane::testing {

namespace {
std::string ansi(const CWnd* window) {
    return window ? window->GetWindowTextString() : std::string();
}
QString qt(const std::string& ansiText) {
    return QString::fromStdString(corvane::ansiToUtf8(ansiText));
}
} // namespace

UINT ScriptedDialog::TemplateId() const {
    return m_dialog.GetTemplateId();
}
std::string ScriptedDialog::Caption() const {
    return ansi(&m_dialog);
}
// A dialog whose end has been requested counts as closed even while its window still exists.
bool ScriptedDialog::IsOpen() const {
    return m_dialog.GetSafeWidget() && !m_dialog.IsEnded();
}

// Tries the dialog's own items first, then searches the whole widget tree. The search skips
// widgets hidden relative to the dialog, so a number used on two pages finds the one on the page
// being shown.
QWidget* ScriptedDialog::control(int id) const {
    CWnd* item = m_dialog.GetDlgItem(id);
    // Controls of a property sheet's pages are reached through the sheet as well.
    if (!item && m_dialog.GetSafeWidget())
        for (QWidget* child : m_dialog.GetSafeWidget()->findChildren<QWidget*>())
            if (child->property("corvane.id").toInt() == id && child->isVisibleTo(m_dialog.GetSafeWidget()))
                return child;
    if (!item)
        ADD_FAILURE() << "dialog " << TemplateId() << " \"" << Caption() << "\" has no control " << id;
    return item ? item->GetSafeWidget() : nullptr;
}

std::string ScriptedDialog::Text(int id) const {
    QWidget* widget = control(id);
    return widget ? ansi(CWnd::FromWidget(widget)) : std::string();
}

bool ScriptedDialog::IsEnabled(int id) const {
    QWidget* widget = control(id);
    return widget && widget->isEnabled();
}

// True only while the control's parents are shown too, so a control on a hidden page is not
// visible.
bool ScriptedDialog::IsVisible(int id) const {
    QWidget* widget = control(id);
    return widget && widget->isVisible();
}

// A control that is not a button reads as unchecked, without a failure of its own.
bool ScriptedDialog::IsChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    return button && button->isChecked();
}

bool ScriptedDialog::IsReadOnly(int id) const {
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->isReadOnly();
    auto* multi = qobject_cast<QPlainTextEdit*>(widget);
    return multi && multi->isReadOnly();
}

// Zero means that no window has the focus.
int ScriptedDialog::FocusId() const {
    CWnd* focus = CWnd::GetFocus();
    return focus ? focus->GetDlgCtrlID() : 0;
}

// For a tree just the top-level rows count; children are left out. A control of another kind gives
// 0.
int ScriptedDialog::Count(int id) const {
    QWidget* widget = control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(widget))
        return list->count();
    if (auto* view = qobject_cast<QTreeWidget*>(widget))
        return view->topLevelItemCount();
    return 0;
}

// Gives -1 when nothing is selected, and also when the current tree item is nested under another,
// since only top-level rows have an index here.
int ScriptedDialog::Selection(int id) const {
    QWidget* widget = control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget))
        return list->currentRow();
    if (auto* view = qobject_cast<QTreeWidget*>(widget))
        return view->currentItem() ? view->indexOfTopLevelItem(view->currentItem()) : -1;
    return -1;
}

// The column matters for trees alone. A row that does not exist gives an empty string, and so does
// text that the ANSI code page cannot hold.
std::string ScriptedDialog::Cell(int id, int row, int column) const {
    QWidget* widget = control(id);
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        text = combo->itemText(row);
    else if (auto* list = qobject_cast<QListWidget*>(widget))
        text = list->item(row) ? list->item(row)->text() : QString();
    else if (auto* view = qobject_cast<QTreeWidget*>(widget))
        text = view->topLevelItem(row) ? view->topLevelItem(row)->text(column) : QString();
    else
        ADD_FAILURE() << "control " << id << " has no rows";
    return corvane::utf8ToAnsi(text.toStdString()).value_or(std::string());
}

UINT ScriptedDialog::IconId(int id) const {
    QWidget* widget = control(id);
    return widget ? GetIconId(CWnd::FromWidget(widget)) : 0;
}

int ScriptedDialog::Position(int id) const {
    QWidget* widget = control(id);
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return bar->value();
    if (auto* slider = qobject_cast<QSlider*>(widget))
        return slider->value();
    ADD_FAILURE() << "control " << id << " has no position";
    return -1;
}

// The position is in the control's own coordinates. Sending the help event first gives the control
// the chance to set a tip for that spot; the text is read afterwards.
std::string ScriptedDialog::ToolTip(int id, int x, int y) const {
    QWidget* widget = control(id);
    if (!widget)
        return {};
    QHelpEvent request(QEvent::ToolTip, QPoint(x, y), widget->mapToGlobal(QPoint(x, y)));
    QApplication::sendEvent(widget, &request);
    return corvane::utf8ToAnsi(widget->toolTip().toStdString()).value_or(std::string());
}

// A disabled control is reported and left without focus, as a user could not reach it either.
// Callers are not told of this and carry on with their own step.
void ScriptedDialog::Focus(int id) {
    QWidget* widget = control(id);
    if (!widget)
        return;
    if (!widget->isEnabled()) {
        ADD_FAILURE() << "control " << id << " of dialog " << TemplateId() << " is disabled";
        return;
    }
    widget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

void ScriptedDialog::SetText(int id, const std::string& text) {
    Focus(id);
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->isReadOnly())
            ADD_FAILURE() << "edit " << id << " is read-only";
        // Selecting everything makes the insert replace the old text. Unlike setText, insert
        // counts as an edit and emits textEdited, so handlers of user edits run.
        edit->selectAll();
        edit->insert(qt(text));
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget))
        multi->setPlainText(qt(text));
    else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
        // Typed, as a user types it: the box tells of the edit.
        combo->lineEdit()->selectAll();
        combo->lineEdit()->insert(qt(text));
    } else if (widget)
        ADD_FAILURE() << "control " << id << " takes no typed text";
}

// Sends a press and a release for each byte of the text straight to the control, so it does not
// depend on the window being active. The key code is 0 and just the text is filled in: widgets
// that insert text accept this, but code that looks at key codes will not recognise the key. For
// that, use Key.
void ScriptedDialog::Type(int id, const char* text) {
    Focus(id);
    QWidget* widget = control(id);
    for (; widget && *text; ++text) {
        const QString key = QString::fromStdString(corvane::ansiToUtf8(std::string(1, *text)));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &release);
    }
    QCoreApplication::processEvents();
}

// A disabled button is not clicked; Focus has already recorded the failure.
void ScriptedDialog::Click(int id) {
    Focus(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control(id)); button && button->isEnabled())
        button->click();
    QCoreApplication::processEvents();
}

// Goes through Click rather than setting the state, so the program's click handlers run. If the
// state is already right nothing is sent, not even the focus.
void ScriptedDialog::SetCheck(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (button && button->isChecked() != checked)
        Click(id);
}

void ScriptedDialog::Select(int id, int index) {
    Focus(id);
    QWidget* widget = control(id);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by
        // hand. It goes out even when the index was already current, as when a user picks the same
        // entry again.
        emit combo->activated(index);
    } else if (auto* list = qobject_cast<QListWidget*>(widget))
        list->setCurrentRow(index);
    else if (auto* view = qobject_cast<QTreeWidget*>(widget))
        view->setCurrentItem(view->topLevelItem(index));
    else
        ADD_FAILURE() << "control " << id << " has no entries to select";
}

// Selects the row first, as the first click of a real double click would, then emits the signal
// directly. A row that does not exist emits nothing.
void ScriptedDialog::DoubleClick(int id, int index) {
    Select(id, index);
    QWidget* widget = control(id);
    if (auto* list = qobject_cast<QListWidget*>(widget); list && list->item(index))
        emit list->itemDoubleClicked(list->item(index));
    else if (auto* view = qobject_cast<QTreeWidget*>(widget); view && view->topLevelItem(index))
        emit view->itemDoubleClicked(view->topLevelItem(index), 0);
    QCoreApplication::processEvents();
}

void ScriptedDialog::SetSlider(int id, int position) {
    Focus(id);
    if (auto* slider = qobject_cast<QSlider*>(control(id))) {
        // Holding the slider down while it moves makes it emit sliderMoved as in a drag; letting
        // go emits sliderReleased and takes over the position if the value has not followed yet.
        slider->setSliderDown(true);
        slider->setSliderPosition(position);
        slider->setSliderDown(false);
    }
}

// Sends a Windows virtual key to whichever widget has the focus, or to the dialog itself when none
// has. The events carry no text, so this suits navigation and command keys; Type enters
// characters.
void ScriptedDialog::Key(UINT virtualKey, bool shift) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = m_dialog.GetSafeWidget();
    static const std::pair<UINT, int> kNamedKeys[] = {
        {VK_RETURN, Qt::Key_Return},  {VK_ESCAPE, Qt::Key_Escape}, {VK_TAB, Qt::Key_Tab},
        {VK_BACK, Qt::Key_Backspace}, {VK_DELETE, Qt::Key_Delete}, {VK_LEFT, Qt::Key_Left},
        {VK_UP, Qt::Key_Up},          {VK_RIGHT, Qt::Key_Right},   {VK_DOWN, Qt::Key_Down},
        {VK_SUBTRACT, Qt::Key_Minus}, {VK_ADD, Qt::Key_Plus},      {VK_HOME, Qt::Key_Home},
        {VK_END, Qt::Key_End}};
    // F1 to F24 are consecutive in both numberings: 0x74 is 4 past 0x70 and becomes Key_F5. Other
    // codes pass unchanged, which is right for letters and digits, whose values agree ('A' is 0x41
    // in both); the table then overrides the keys that differ.
    int key = virtualKey >= 0x70 && virtualKey < 0x88 ? Qt::Key_F1 + int(virtualKey - 0x70) : int(virtualKey);
    for (const auto& [vk, qt] : kNamedKeys)
        if (vk == virtualKey)
            key = qt;
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (shift) {
        QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QApplication::sendEvent(target, &shiftDown);
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    // The press may have moved the focus, as Tab does, and a real keyboard delivers the release to
    // the widget that has the focus by then.
    if (QWidget* focus = QApplication::focusWidget())
        target = focus;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    if (shift) {
        QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(target, &shiftUp);
    }
    QCoreApplication::processEvents();
}

void ScriptedDialog::Help(int id) {
    if (QWidget* widget = control(id))
        corvane::ui::SendContextHelp(widget);
}

// Works on the first tab bar found below the dialog, and lets the page change settle before
// returning.
void ScriptedDialog::SelectPage(int index) {
    QTabBar* tabs = m_dialog.GetSafeWidget() ? m_dialog.GetSafeWidget()->findChild<QTabBar*>() : nullptr;
    if (!tabs) {
        ADD_FAILURE() << "dialog " << TemplateId() << " has no tabs";
        return;
    }
    tabs->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

// Keeps handling events for at least this long, so timers and repaints go on as they would not in
// a plain sleep.
void ScriptedDialog::Wait(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace corvane::testing
