// Rates that termios's fixed list lacks (14400, for one), through the kernel's own rate fields. Apart from
// termios_settings because the kernel's terminal header and the C library's cannot meet in one file.
#pragma once

#include "corvane/base/types.h"

#include <optional>

namespace corvane::devices {

// Sets both directions of the line on `fd` to `rate` baud, leaving the rest of its settings; false when
// the device refuses.
bool setArbitraryRate(int fd, DWORD rate);

// The line's output rate as the kernel keeps it, whatever the rate; nothing when it cannot be read.
std::optional<DWORD> arbitraryRate(int fd);

} // namespace corvane::devices
