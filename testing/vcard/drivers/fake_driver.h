// What every fake reader driver library shares: its script, and how its functions are exported.
#pragma once

#include "corvane/smartcard/driver_functions.h"
#include "corvane/vcard/driver_script.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#define FAKE_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace corvane::vcard {

// This library's script.
DriverScript& Script();

// Writes a scripted answer's bytes, at most `room` of them; gives the length the driver reports.
inline long long WriteAnswer(const DriverAnswer& answer, uint8_t* out, size_t room) {
    const size_t written = std::min(answer.bytes.size(), room);
    if (out)
        std::copy_n(answer.bytes.begin(), written, out);
    return answer.length.value_or(static_cast<long long>(written));
}

// The n-th scripted out value, or `fallback`.
inline long long Value(const DriverAnswer& answer, size_t n, long long fallback) {
    return n < answer.values.size() ? answer.values[n] : fallback;
}

} // namespace corvane::vcard
