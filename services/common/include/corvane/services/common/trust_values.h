// The two values of a trusted editor certificate's registry key (...\Certificates\Corvane\<Certificate ID>):
// the certificate's record under its display name, and "Name", that display name's characters. The
// engine and the certificate service both write them; texts are in the ANSI code page.
#pragma once

#include "corvane/base/registry.h"

#include <span>
#include <string>

namespace corvane::services {

inline constexpr const char* kTrustedNameValue = "Name";

// Whether the key can hold a record under `displayName` beside "Name". Registry names ignore case, so a
// display name that is "Name" in any case would name the "Name" value itself: one write would overwrite
// the other, and the certificate could never be found again.
bool displayNameFitsTrustKey(const std::string& displayName);

// Writes "Name" (the display name's characters, with a terminating zero when `nameWithZero`) and the record
// under the display name, then reads both back. False when a write fails or a value does not read back as
// written (as it would for a display name that does not fit).
bool writeTrustedValues(HKEY key, const std::string& displayName, std::span<const BYTE> record,
                        bool nameWithZero);

} // namespace corvane::services
