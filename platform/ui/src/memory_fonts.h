// Fonts registered from memory, by family name, with the bytes they came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvane::ui {

// The bytes of the memory font whose family is `family` (compared without case), if one is registered.
std::optional<QByteArray> memoryFontData(const QString& family);

} // namespace corvane::ui
