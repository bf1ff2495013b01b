// The folders the suite keeps its state in: the configuration folder (the counterpart of the Windows folder
// that holds the programs' INI files), the registry database inside it, and the cache folder.
#pragma once

#include <string>

namespace corvane {

// $CORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/corvane, else ~/.config/corvane (UTF-8, no trailing slash).
// The folder is not created here.
std::string configFolder();

// $CORVANE_REGISTRY, else $XDG_CONFIG_HOME/corvane/registry.db (with the same fallbacks).
std::string registryPath();

// $XDG_CACHE_HOME/corvane, else ~/.cache/corvane (no trailing slash): the user's own, never a shared folder;
// empty when the user has no home. The folder is not created here.
std::string cacheFolder();

} // namespace corvane
