// The signer log-in as a test's script performs it: the password typed into the dialog (template 13200)
// and OK pressed, which logs in against the dialog's inkmark with the typed password and inkmark file.
#pragma once

#include "corvane/testing/scripted_dialog.h"

#include <string>

namespace corvane::testing {

// Types `password` and presses OK; true when the log-in ended the dialog with IDOK. A failed attempt shows
// its message (which the script expects) and leaves the dialog open until its third.
bool LogInWithPassword(ScriptedDialog& dialog, const std::string& password);

} // namespace corvane::testing
