/*
 * Reads time through an atomic function pointer, so one thread can replace the source while
 * another reads it; null selects GetTickCount.
 */
#include "serial_clock.h"

#include "corvane/base/clock.h"

#include <atomic>

namespace corvane::smartcard {

namespace {

std::atomic<TickSource> g_source{nullptr};

} // namespace

DWORD serialTickCount() {
    const TickSource source = g_source.load();
    return source ? source() : GetTickCount();
}

void setSerialTickSource(TickSource source) {
    g_source.store(source);
}

} // namespace corvane::smartcard
