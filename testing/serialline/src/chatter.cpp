#include "corvane/serialline/chatter.h"

#include <poll.h>
#include <unistd.h>

namespace corvane::serialline {

Chatter::Chatter(const PseudoTerminal& line, uint8_t byte, std::chrono::milliseconds interval)
    : m_thread([this, master = line.Master(), byte, interval] {
          while (!m_stop) {
              // One byte at a time once the line has room, so that stopping never waits on a full line.
              pollfd room{master, POLLOUT, 0};
              if (poll(&room, 1, 10) == 1 && (room.revents & POLLOUT))
                  (void)::write(master, &byte, 1);
              if (interval.count() > 0)
                  std::this_thread::sleep_for(interval);
          }
      }) {}

Chatter::~Chatter() {
    m_stop = true;
    m_thread.join();
}

} // namespace corvane::serialline
