/*
 * Holds one process-wide callback in an atomic, so setting and pumping may happen on different
 * threads.
 */
#include "corvane/devices/event_pump.h"

#include <atomic>

namespace corvane::devices {

namespace {

std::atomic<EventPump> g_pump{nullptr};

} // namespace

void setEventPump(EventPump pump) {
    g_pump.store(pump);
}

void pumpEvents() {
    if (const EventPump pump = g_pump.load())
        pump();
}

} // namespace corvane::devices
