// The user of the program's own modal runner, played by a timer: once a modal window or a popup menu shows,
// `act` runs on it; a window that never shows fails the test instead of leaving it waiting.
#pragma once

#include <functional>

class QWidget;

void whenModalShows(std::function<void(QWidget*)> act);
