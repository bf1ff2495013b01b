// The process's event pump: a program with windows sets it, and code that waits on a device calls it while
// it waits, so the windows stay alive. Without one, waiting pumps nothing.
#pragma once

namespace corvane::devices {

using EventPump = void (*)();

// Null removes the pump.
void setEventPump(EventPump pump);
void pumpEvents();

} // namespace corvane::devices
