// Fonts kept from memory, each under its own handle with the bytes it came from. They are never installed
// in Qt's font database: no face name reaches them and no font list offers them.
#pragma once

#include "corvane/base/types.h"

#include <QRawFont>
#include <optional>

namespace corvane::ui {

// The memory font `handle` names at an em of `pixels`; none once the handle is removed.
std::optional<QRawFont> memoryFont(HANDLE handle, double pixels);

} // namespace corvane::ui
