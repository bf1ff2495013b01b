/*
 * Opens a pseudo-terminal pair for a test and registers the slave's path under a COM name. The
 * constructor opens both sides or throws, and the destructor closes both; the registry value is
 * not removed with them.
 */
#include "corvane/serialline/pseudo_terminal.h"

#include "corvane/base/registry.h"

#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace corvane::serialline {

PseudoTerminal::PseudoTerminal() {
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // A program started by the test must not inherit either side, or its copy would keep the line
    // open after the destructor.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = name;
}

PseudoTerminal::~PseudoTerminal() {
    close(m_slave);
    close(m_master);
}

void PseudoTerminal::MapAs(int n) const {
    MapComPort(n, m_slavePath);
}

termios PseudoTerminal::SlaveSettings() const {
    termios settings{};
    tcgetattr(m_slave, &settings);
    return settings;
}

void PseudoTerminal::SetSlaveSettings(const termios& settings) const {
    tcsetattr(m_slave, TCSANOW, &settings);
}

void MapComPort(int n, const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Corvane\\Serial Ports", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the serial ports key");
    const std::string name = "COM" + std::to_string(n);
    // The size of a REG_SZ value counts the closing null, hence the one added.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

} // namespace corvane::serialline
