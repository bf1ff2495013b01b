/*
 * Runs the device side of a pseudo-terminal on its own thread, which takes bytes from the master
 * side and passes them one by one to the handler. Each byte is first recorded, then handled, then
 * counted as answered, and waiters are woken after the recording and after the counting. One mutex
 * guards record and count, another the writes.
 */
#include "corvane/serialline/line_peer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace corvane::serialline {

// The thread is the last member declared, so all that Serve uses is constructed before it starts.
LinePeer::LinePeer(const PseudoTerminal& line, Handler handler)
    : m_master(line.Master()), m_handler(std::move(handler)), m_thread([this] { Serve(); }) {}

LinePeer::~LinePeer() {
    m_stop = true;
    m_thread.join();
}

void LinePeer::Send(std::span<const uint8_t> bytes) {
    // Held over the whole loop, so that the bytes of two senders never mix when a write takes only
    // part.
    std::lock_guard lock(m_sendMutex);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno != EINTR)
            return;
        sent += written > 0 ? size_t(written) : 0;
    }
}

Bytes LinePeer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool LinePeer::AwaitReceived(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [&] { return m_received.size() >= count; });
}

bool LinePeer::AwaitAnswered(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [&] { return m_answered >= count; });
}

void LinePeer::Serve() {
    uint8_t chunk[256];
    while (!m_stop) {
        pollfd ready{m_master, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0 || !(ready.revents & POLLIN)) {
            // A hung-up line (no opener of the slave side) reports POLLHUP at once: do not spin on it.
            if (ready.revents & POLLHUP)
                usleep(1000);
            continue;
        }
        const ssize_t got = read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            continue;
        for (ssize_t i = 0; i < got; ++i) {
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(chunk[i]);
            }
            m_arrived.notify_all();
            // Called with m_mutex free, so the handler may itself call Send or Received.
            if (m_handler)
                m_handler(chunk[i]);
            {
                std::lock_guard lock(m_mutex);
                ++m_answered;
            }
            m_arrived.notify_all();
        }
    }
}

} // namespace corvane::serialline
