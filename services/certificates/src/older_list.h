// The older archive form of certificate lists: archived certificate objects, each of the nineteen
// standard fields with ANSI texts. Every certificate read from it carries the older layout's flag.
#pragma once

#include "stored_certificate.h"

#include <span>
#include <vector>

namespace corvane::services {

// Reads a list (`counted`: with its object count) or a single object. False, with `certificates`
// emptied, when the data is refused.
bool readOlderList(std::span<const BYTE> bytes, bool counted, std::vector<StoredCertificate>& certificates);

} // namespace corvane::services
