// The validity rules of certificates: their two dates, and the period in which an editor certificate
// counts without an issuer's signature.
#pragma once

#include "corvane/base/types.h"

namespace corvane::services {

// Thirty days, from the certificate's "Valid From Date:".
inline constexpr DWORD kUnsignedEditorPeriod = 2592000;

// Whether `now` lies between the two dates, both counting as valid.
constexpr bool withinDates(DWORD now, DWORD validFrom, DWORD validTo) {
    return now >= validFrom && now <= validTo;
}

constexpr bool pastUnsignedPeriod(DWORD now, DWORD validFrom) {
    return now > validFrom && now - validFrom > kUnsignedEditorPeriod;
}

} // namespace corvane::services
