// The class keys of the registry, and reading and writing the default values of its keys, as the class
// registrations use them.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/base/registry.h"

#include <optional>
#include <string>

namespace corvane {

// A class's key below HKEY_CLASSES_ROOT: "CLSID\{…}".
std::string classKey(REFCLSID clsid);
// The default string value of `subKey` below `root`; nothing when the key or value is missing.
std::optional<std::string> readDefaultValue(HKEY root, const std::string& subKey);
// Creates `subKey` and sets its value `name` (null: the default value) to `text`.
LONG writeStringValue(HKEY root, const std::string& subKey, const char* name, const std::string& text);

} // namespace corvane
