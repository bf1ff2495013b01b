// Where the Reflex 60 reader gets its port from: a ComPort unless a test or the fuzz target gives another.
#pragma once

#include "corvane/devices/com_port.h"

#include <functional>
#include <memory>

namespace corvane::smartcard {

using ComPortMaker = std::function<std::unique_ptr<ComPort>()>;

std::unique_ptr<ComPort> makeReflex60Port();
// Null restores the default.
void setReflex60PortMaker(ComPortMaker maker);

} // namespace corvane::smartcard
