// A pseudo-terminal for the serial port tests: the port under test opens its slave side through a "COMn"
// name mapped in the test's registry; the test plays the device on the master side.
#pragma once

#include <string>
#include <termios.h>

namespace corvane::serialline {

class PseudoTerminal {
public:
    // Both sides open, the slave side raw.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Makes "COMn" name this terminal's slave side.
    void MapAs(int n) const;

    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }
    // The test's own descriptor of the slave side, kept open so the line never hangs up between the
    // port's closing and reopening.
    int Slave() const { return m_slave; }

    termios SlaveSettings() const;
    void SetSlaveSettings(const termios& settings) const;

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Maps "COMn" to `path` in the registry's serial ports key.
void MapComPort(int n, const std::string& path);

} // namespace corvane::serialline
