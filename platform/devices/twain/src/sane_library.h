// SANE's library loaded at run time: the functions the source manager calls, found by name.
#pragma once

#include "corvane/base/module.h"

#include <memory>
#include <sane/sane.h>
#include <string>

namespace corvane::twain {

struct SaneLibrary {
    HMODULE handle = nullptr;
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) getDevices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) getOptionDescriptor = nullptr;
    decltype(&::sane_control_option) controlOption = nullptr;
    decltype(&::sane_get_parameters) getParameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;

    SaneLibrary() = default;
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;
    ~SaneLibrary();
};

// The library `fileName` with every function found; null when it cannot be loaded or lacks one.
std::unique_ptr<SaneLibrary> LoadSaneLibrary(const std::string& fileName);

} // namespace corvane::twain
