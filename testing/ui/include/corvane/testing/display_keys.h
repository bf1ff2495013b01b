// Keys pressed as the display delivers them: to the open menu or list that holds the keyboard, else to the
// window that has the display's focus. A key no window would get is reported, not sent to a window the test
// chose: a window that lost the focus loses the user's keys too.
#pragma once

#include <Qt>

class QWindow;

namespace corvane::testing {

// The window the display hands keys to now, after waiting up to two seconds for the focus to arrive (it
// travels through the display in its own time); null when none has it.
QWindow* KeyWindow();
// Waits up to two seconds for `window` to be the one the display hands keys to, as a user waits for a window
// to take the keys before typing; false when it never does.
bool AwaitKeys(QWindow* window);
// A key pressed and released there; false when no window would get it.
bool PressKey(Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier);
// `text` typed there, one key at a time; false when a key would reach no window.
bool TypeKeys(const char* text);

} // namespace corvane::testing
