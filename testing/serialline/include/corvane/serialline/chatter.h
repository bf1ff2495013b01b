// A device that never stops talking: a thread that writes one byte after another towards the port until
// it is destroyed.
#pragma once

#include "corvane/serialline/pseudo_terminal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace corvane::serialline {

class Chatter {
public:
    // Sends `byte` every `interval` (zero: as fast as the line takes them).
    Chatter(const PseudoTerminal& line, uint8_t byte, std::chrono::milliseconds interval);
    ~Chatter();
    Chatter(const Chatter&) = delete;
    Chatter& operator=(const Chatter&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace corvane::serialline
