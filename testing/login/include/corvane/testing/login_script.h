// The signer log-in dialog's OK as a test's script performs it, while the dialog has none of its own: the
// steps that a log-in runs against the dialog's inkmark with the typed password and inkmark file (open the
// file when the inkmark has no key location yet, check the password, log in, and in mode 2 sign the sign
// text). A good log-in ends the dialog with IDOK; a failed one leaves it open, the inkmark's error set.
#pragma once

#include "corvane/testing/scripted_dialog.h"

#include <string>

namespace corvane::testing {

// Types `password` into the dialog (template 13200), then runs the OK steps; 1 when the dialog ended with
// IDOK.
bool LogInWithPassword(ScriptedDialog& dialog, const std::string& password);

} // namespace corvane::testing
