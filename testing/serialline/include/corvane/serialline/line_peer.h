// The device at the far end of a pseudo-terminal: a thread that hands every byte the port sends to a
// handler, which answers through Send.
#pragma once

#include "corvane/serialline/pseudo_terminal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace corvane::serialline {

using Bytes = std::vector<uint8_t>;

class LinePeer {
public:
    // Called on the peer's thread for each byte received, in order.
    using Handler = std::function<void(uint8_t byte)>;

    // Starts serving at once; a null handler only records.
    LinePeer(const PseudoTerminal& line, Handler handler);
    // Stops and joins the thread.
    ~LinePeer();
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    // Writes bytes towards the port; callable from any thread.
    void Send(std::span<const uint8_t> bytes);
    void Send(std::initializer_list<uint8_t> bytes) {
        Send(std::span<const uint8_t>(bytes.begin(), bytes.size()));
    }

    // Every byte received so far.
    Bytes Received() const;
    // Waits until at least `count` bytes were received; false when the time passed first.
    bool AwaitReceived(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // Waits until the handler has answered at least `count` bytes, so that what is written then comes after
    // those answers; false when the time passed first.
    bool AwaitAnswered(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

private:
    void Serve();

    int m_master;
    Handler m_handler;
    std::mutex m_sendMutex;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    Bytes m_received;
    size_t m_answered = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace corvane::serialline
