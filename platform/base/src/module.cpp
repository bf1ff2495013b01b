/*
 * Provides the Windows module calls on top of the dynamic loader. An HMODULE here is the base
 * address at which a module is mapped, not a dlopen handle, so a table guarded by one mutex links
 * each base to the handle that LoadLibraryA obtained. LoadLibraryA turns a name into a file, opens
 * it and records it; GetProcAddress looks symbols up through the recorded handle; FreeLibrary
 * drops the record with the last load. Modules that did not come through LoadLibraryA can still be
 * queried, but not freed.
 */
#include "corvane/base/module.h"

#include "corvane/base/files.h"
#include "corvane/base/last_error.h"
#include "corvane/base/text.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

// The address the program itself is loaded at, as dladdr reports module bases.
const void* programBase() {
    static const void* base = [] {
        const void* found = nullptr;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                // Starts at the highest address so that the first PT_LOAD segment replaces it.
                ElfW(Addr) lowest = ~ElfW(Addr)(0);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                        lowest = info->dlpi_phdr[i].p_vaddr;
                }
                // The base is the load offset plus the lowest segment address, rounded down to a
                // page. A program linked at a fixed address has offset 0 and lowest segment
                // 0x400000, say, giving 0x400000; a relocatable one usually has lowest segment 0,
                // giving the offset itself.
                const long page = sysconf(_SC_PAGESIZE);
                *static_cast<const void**>(out) =
                    reinterpret_cast<const void*>((info->dlpi_addr + lowest) & ~ElfW(Addr)(page - 1));
                return 1; // the first object is the program
            },
            &found);
        return found;
    }();
    return base;
}

std::optional<std::string> programPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no NUL and cuts long targets silently, so a completely filled buffer is
    // treated as a failure.
    if (length <= 0 || size_t(length) >= sizeof path)
        return std::nullopt;
    return std::string(path, size_t(length));
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

bool isFile(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// `name` in `folder`, exactly or by a file whose name matches without regard to case.
std::optional<std::string> findInFolder(const std::string& folder, const std::string& name) {
    const std::string exact = folder + "/" + name;
    if (isFile(exact))
        return exact;
    // Names are compared in the ANSI code page, so a wanted name that has no ANSI form can only
    // match exactly, and directory entries without one are passed over.
    const auto wanted = utf8ToAnsi(name);
    DIR* dir = opendir(folder.c_str());
    if (!wanted || !dir) {
        if (dir)
            closedir(dir);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const auto entryName = utf8ToAnsi(entry->d_name);
        if (entryName && upperAnsi(*entryName) == upperAnsi(*wanted)) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// "Kestrin32.dll" -> "libkestrin32.so".
std::string sharedObjectName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return "lib" + lowerAscii(name.substr(0, dot)) + ".so";
}

// The program's own folder comes first, then the entries of CORVANE_LIBRARY_PATH in order. Empty
// entries are dropped: ":/a::/b" adds /a and /b.
std::vector<std::string> searchFolders() {
    std::vector<std::string> folders;
    if (auto program = moduleFolder(nullptr))
        folders.push_back(*program);
    if (const char* extra = std::getenv("CORVANE_LIBRARY_PATH")) {
        std::string_view rest(extra);
        while (!rest.empty()) {
            const size_t cut = rest.find(':');
            if (cut != 0)
                folders.emplace_back(rest.substr(0, cut));
            rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        }
    }
    return folders;
}

void* openLibrary(const std::string& path) {
    // RTLD_NOW makes a library with unresolved functions fail here instead of at its first call,
    // and RTLD_LOCAL keeps its symbols from satisfying libraries loaded later.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (freedModulesStayMapped() ? RTLD_NODELETE : 0));
}

// Follows the documented mapping from a library name to a loaded file.
void* loadByName(const std::string& name) {
    const size_t slash = name.rfind('/');
    // A name with a folder is looked for in that folder only, with neither the search folders nor
    // the "lib….so" form tried.
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
        const auto file = findInFolder(folder, name.substr(slash + 1));
        return file ? openLibrary(*file) : nullptr;
    }
    const std::string soName = sharedObjectName(name);
    // Both spellings are tried in one folder before the next, and a file that is found but fails
    // to open does not end the search.
    for (const auto& folder : searchFolders()) {
        for (const auto& candidate : {name, soName}) {
            if (const auto file = findInFolder(folder, candidate)) {
                if (void* handle = openLibrary(*file))
                    return handle;
            }
        }
    }
    // Last resort: bare names go to the system loader, which applies its own search path.
    if (void* handle = openLibrary(soName))
        return handle;
    return openLibrary(name);
}

HMODULE baseOf(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    // l_ld points at the dynamic section, which lies inside the module, so moduleOf yields the
    // same base as for any other address in it.
    return moduleOf(map->l_ld);
}

// One dlopen reference shared by all loads of a module; an entry stays in the table only while
// loads is above zero.
struct Loaded {
    void* handle = nullptr;
    int loads = 0;
};

std::mutex& loadedMutex() {
    static auto* mutex = new std::mutex; // outlives every other static
    return *mutex;
}

// Use only with loadedMutex held.
std::map<HMODULE, Loaded>& loadedLibraries() {
    static auto* libraries = new std::map<HMODULE, Loaded>;
    return *libraries;
}

} // namespace

// Fixed at build time. When true, FreeLibrary still forgets the module, but its code stays mapped.
bool freedModulesStayMapped() {
#ifdef CORVANE_KEEP_MODULES_LOADED
    return true;
#else
    return false;
#endif
}

HMODULE moduleOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE programModule() {
    return static_cast<HMODULE>(const_cast<void*>(programBase()));
}

std::optional<std::string> modulePath(HMODULE module) {
    // The program is answered from /proc/self/exe because the loader may know it only by the name
    // it was started with.
    if (!module || module == programBase())
        return programPath();
    Dl_info info{};
    if (dladdr(module, &info) == 0 || !info.dli_fname)
        return std::nullopt;
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return std::string(info.dli_fname);
    return std::string(resolved);
}

std::optional<std::string> moduleFolder(HMODULE module) {
    auto path = modulePath(module);
    if (!path)
        return std::nullopt;
    const size_t slash = path->rfind('/');
    return slash == 0 ? "/" : path->substr(0, slash);
}

} // namespace corvane

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    const auto path = corvane::modulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string ansi = corvane::ansiPath(*path);
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The size includes the NUL. A path of 6 characters with size 5 stores 4 characters and a NUL
    // and returns 5; a full copy returns less than size, so a result equal to size means the path
    // was cut.
    if (ansi.size() >= size) {
        std::memcpy(fileName, ansi.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, ansi.c_str(), ansi.size() + 1);
    return DWORD(ansi.size());
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* handle = corvane::loadByName(corvane::fileSystemPath(fileName));
    const HMODULE module = handle ? corvane::baseOf(handle) : nullptr;
    if (!module) {
        if (handle)
            dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(corvane::loadedMutex());
    // A first load creates an entry with a null handle, which is how it is told from a repeated
    // one. Two loads leave one handle and a count of 2, so two FreeLibrary calls are needed to
    // close it.
    auto& loaded = corvane::loadedLibraries()[module];
    if (loaded.handle)
        dlclose(handle); // the first handle already holds the library; count this load instead
    else
        loaded.handle = handle;
    ++loaded.loads;
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Lookups by ordinal (a number in place of the name) have no counterpart here.
    if (!procName || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = nullptr;
    {
        // Held through dlsym so that FreeLibrary on another thread cannot close the handle between
        // finding and using it.
        std::lock_guard lock(corvane::loadedMutex());
        const auto& libraries = corvane::loadedLibraries();
        if (const auto it = libraries.find(module); it != libraries.end())
            symbol = dlsym(it->second.handle, procName);
        else if (const auto path = corvane::modulePath(module)) {
            // RTLD_NOLOAD yields a handle only if the module is already loaded, so a lookup never
            // loads anything; the dlclose below gives back just the reference taken here. A null
            // module or the program's base searches the program's global symbols.
            void* handle = module && module != corvane::programBase()
                               ? dlopen(path->c_str(), RTLD_NOW | RTLD_NOLOAD)
                               : dlopen(nullptr, RTLD_NOW);
            if (handle) {
                symbol = dlsym(handle, procName);
                dlclose(handle);
            }
        }
    }
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lock(corvane::loadedMutex());
    auto& libraries = corvane::loadedLibraries();
    const auto it = libraries.find(module);
    // Modules that LoadLibraryA did not record, the program included, end here.
    if (it == libraries.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.loads == 0) {
        dlclose(it->second.handle);
        libraries.erase(it);
    }
    return TRUE;
}
