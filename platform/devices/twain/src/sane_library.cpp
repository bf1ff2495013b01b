/*
 * Loads a library by file name and fills a table of function pointers from it, all or nothing. The
 * table owns the library handle, so its pointers are good only as long as the table lives.
 */
#include "sane_library.h"

namespace corvane::twain {

namespace {

template <class Function> bool Find(HMODULE handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(GetProcAddress(handle, name));
    return function != nullptr;
}

} // namespace

SaneLibrary::~SaneLibrary() {
    if (handle)
        FreeLibrary(handle);
}

std::unique_ptr<SaneLibrary> LoadSaneLibrary(const std::string& fileName) {
    auto library = std::make_unique<SaneLibrary>();
    library->handle = LoadLibraryA(fileName.c_str());
    if (!library->handle)
        return nullptr;
    const HMODULE h = library->handle;
    SaneLibrary& l = *library;
    // The chain stops at the first name not found and leaves the later pointers null.
    const bool complete =
        Find(h, "sane_init", l.init) && Find(h, "sane_exit", l.exit) &&
        Find(h, "sane_get_devices", l.getDevices) && Find(h, "sane_open", l.open) &&
        Find(h, "sane_close", l.close) && Find(h, "sane_get_option_descriptor", l.getOptionDescriptor) &&
        Find(h, "sane_control_option", l.controlOption) && Find(h, "sane_get_parameters", l.getParameters) &&
        Find(h, "sane_start", l.start) && Find(h, "sane_read", l.read) && Find(h, "sane_cancel", l.cancel);
    // On a missing function `library` is destroyed on return, and its destructor unloads the
    // handle.
    return complete ? std::move(library) : nullptr;
}

} // namespace corvane::twain
