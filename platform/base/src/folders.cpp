/*
 * Works out the paths of the configuration folder, the cache folder and the registry database
 * without creating or checking them. Environment variables come first, and an empty one counts as
 * unset. Otherwise the paths are built under the user's home.
 */
#include "corvane/base/folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace corvane {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Empty when the user has none.
std::string userHome() {
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return {};
}

std::string homeFolder() {
    // With no home at all, configuration lands in /tmp/.config/corvane.
    const std::string home = userHome();
    return home.empty() ? "/tmp" : home;
}

std::string xdgConfigHome() {
    std::string config = environment("XDG_CONFIG_HOME");
    return config.empty() ? homeFolder() + "/.config" : config;
}

std::string withoutTrailingSlash(std::string path) {
    // The size test keeps "/" from becoming an empty path; "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string configFolder() {
    std::string folder = environment("CORVANE_CONFIG_DIR");
    if (folder.empty())
        folder = xdgConfigHome() + "/corvane";
    return withoutTrailingSlash(folder);
}

// Without XDG_CACHE_HOME or a home this returns an empty string, not a path under /tmp, so callers
// must test for it.
std::string cacheFolder() {
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = userHome();
        if (home.empty())
            return {};
        cache = home + "/.cache";
    }
    return withoutTrailingSlash(cache + "/corvane");
}

std::string registryPath() {
    std::string path = environment("CORVANE_REGISTRY");
    return path.empty() ? xdgConfigHome() + "/corvane/registry.db" : path;
}

} // namespace corvane
