#include "class_servers.h"

#include "registry_values.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The paths read since the registry was last seen at `stamp`; every one was read after that stamp.
struct KeptPaths {
    std::mutex mutex;
    std::optional<RegistryStamp> stamp;
    std::vector<std::pair<CLSID, std::string>> paths;
};

KeptPaths& kept() {
    static auto* paths = new KeptPaths; // outlives modules that still create objects while statics go
    return *paths;
}

} // namespace

std::optional<std::string> inprocServerPath(REFCLSID clsid) {
    const std::string key = classKey(clsid) + "\\InprocServer32";
    // The stamp is read before the path: a path is kept under a stamp no later than the reading of it, so
    // a write in between only makes the next lookup read again.
    RegistryStamp stamp;
    if (ReadRegistryStamp(stamp) != ERROR_SUCCESS)
        return readDefaultValue(HKEY_CLASSES_ROOT, key);
    auto& cache = kept();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.stamp != stamp) {
            cache.paths.clear();
            cache.stamp = stamp;
        }
        const auto found = std::find_if(cache.paths.begin(), cache.paths.end(),
                                        [&](const auto& entry) { return entry.first == clsid; });
        if (found != cache.paths.end())
            return found->second;
    }
    auto path = readDefaultValue(HKEY_CLASSES_ROOT, key);
    if (path && !path->empty()) {
        std::lock_guard lock(cache.mutex);
        if (cache.stamp == stamp)
            cache.paths.emplace_back(clsid, *path);
    }
    return path;
}

} // namespace corvane
