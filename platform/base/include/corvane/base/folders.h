// The folders the suite keeps its state in: the configuration folder (the counterpart of the Windows folder
// that holds the programs' INI files) and the registry database inside it.
#pragma once

#include <string>

namespace corvane {

// $CORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/corvane, else ~/.config/corvane (UTF-8, no trailing slash).
// The folder is not created here.
std::string configFolder();

// $CORVANE_REGISTRY, else $XDG_CONFIG_HOME/corvane/registry.db (with the same fallbacks).
std::string registryPath();

} // namespace corvane
