// This computer's identity as the token readers see it: the machine identity of the current token
// sources.
#pragma once

#include "corvane/base/identity.h"

#include <optional>
#include <string>

namespace corvane::engine {

std::optional<corvane::MachineIdentity> CurrentMachineIdentity();
// The station text: the product ID's shape, but neither the product ID nor the machine id.
std::optional<std::string> StationText();

} // namespace corvane::engine
