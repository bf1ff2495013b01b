// A reader maker's driver library, loaded by its Windows name for as long as the reader that needs it lives.
#pragma once

#include "corvane/base/module.h"

class DriverLibrary {
public:
    explicit DriverLibrary(const char* windowsName) : m_module(LoadLibraryA(windowsName)) {}
    ~DriverLibrary() {
        if (m_module)
            FreeLibrary(m_module);
    }
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    explicit operator bool() const { return m_module != nullptr; }

    // A function of the library, or null when the library or the function is missing: that is no error
    // until an operation needs it.
    template <class Function> Function Find(const char* name) const {
        return m_module ? reinterpret_cast<Function>(GetProcAddress(m_module, name)) : nullptr;
    }

private:
    HMODULE m_module;
};
