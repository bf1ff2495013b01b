// Fonts registered from memory, by family name, with the bytes they came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvane::ui {

struct MemoryFont {
    QString family;
    QByteArray data;
};

// The memory font a LOGFONT's face names, if one is registered: its family or one of its full names
// compared without case, or, for a name longer than the face field holds, the name cut to the field (an
// inkmark's font is named "Ambrel of " and 39 digits, a face by at most 31 characters).
std::optional<MemoryFont> findMemoryFont(const QString& face);

} // namespace corvane::ui
