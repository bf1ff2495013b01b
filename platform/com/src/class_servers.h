// Where the registry says a class's in-process server is, kept between activations so that creating an
// object does not walk the registry's database each time.
#pragma once

#include "corvane/base/guid.h"

#include <optional>
#include <string>

namespace corvane {

// The path written as the class's InprocServer32; nothing when the class has none. A kept path is given
// only while the registry is unchanged since it was read: a class registered again elsewhere, or no longer
// registered, by this process or another, is looked up anew.
std::optional<std::string> inprocServerPath(REFCLSID clsid);

} // namespace corvane
