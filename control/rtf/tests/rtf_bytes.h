// RTF test input written as text.
#pragma once

#include "corvane/base/types.h"

#include <span>
#include <string_view>

inline std::span<const BYTE> rtfBytes(std::string_view rtf) {
    return {reinterpret_cast<const BYTE*>(rtf.data()), rtf.size()};
}
