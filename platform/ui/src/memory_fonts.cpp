#include "memory_fonts.h"

#include "corvane/ui/dc.h"
#include "qt_bridge.h"

#include <QFontDatabase>
#include <QRawFont>
#include <algorithm>
#include <map>
#include <mutex>

namespace corvane::ui {

namespace {
struct Registered {
    int qtId;
    QString family;
    QStringList names; // the family and the full names the face answers to
    QByteArray data;
};

struct Registry {
    std::mutex lock;
    std::map<uintptr_t, Registered> fonts;
    uintptr_t next = 1;
};

Registry& registry() {
    static Registry fonts;
    return fonts;
}

quint16 be16(const QByteArray& bytes, qsizetype at) {
    return quint16(quint8(bytes[at]) << 8 | quint8(bytes[at + 1]));
}

// The face's full names (name id 4) from its name table: a face is selected by its family or by its full
// name, and an inkmark's font is named by its full name ("Ambrel of " and the family).
QStringList fullNames(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    QStringList names;
    if (table.size() < 6)
        return names;
    const int count = be16(table, 2);
    const qsizetype strings = be16(table, 4);
    for (int i = 0; i < count && 6 + 12 * (i + 1) <= table.size(); ++i) {
        const qsizetype record = 6 + 12 * i;
        const quint16 platform = be16(table, record);
        const quint16 id = be16(table, record + 6);
        const qsizetype length = be16(table, record + 8);
        const qsizetype start = strings + be16(table, record + 10);
        if (id != 4 || start + length > table.size())
            continue;
        const QByteArray text = table.mid(start, length);
        QString name;
        if (platform == 1) {
            name = QString::fromLatin1(text);
        } else {
            for (qsizetype at = 0; at + 1 < text.size(); at += 2)
                name += QChar(be16(text, at));
        }
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}
} // namespace

std::optional<MemoryFont> findMemoryFont(const QString& face) {
    const auto names = [&face](const QString& name) {
        if (name.compare(face, Qt::CaseInsensitive) == 0)
            return true;
        return face.size() == LF_FACESIZE - 1 && name.size() > face.size() &&
               name.left(face.size()).compare(face, Qt::CaseInsensitive) == 0;
    };
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    // The latest registration of a family wins, as it would for a font loaded again.
    for (auto it = fonts.fonts.rbegin(); it != fonts.fonts.rend(); ++it)
        if (std::any_of(it->second.names.begin(), it->second.names.end(), names))
            return MemoryFont{it->second.family, it->second.data};
    return std::nullopt;
}

} // namespace corvane::ui

HANDLE AddFontMemResourceEx(const void* fontData, DWORD size, void*, DWORD* fontsAdded) {
    using namespace corvane::ui;
    if (fontsAdded)
        *fontsAdded = 0;
    if (!fontData || size == 0)
        return nullptr;
    EnsureApplication();
    const QByteArray data(static_cast<const char*>(fontData), qsizetype(size));
    // The face must be readable as a whole before it is drawn from: QRawFont parses it as drawing will.
    const QRawFont probe(data, 12);
    if (!probe.isValid())
        return nullptr;
    const int qtId = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = qtId >= 0 ? QFontDatabase::applicationFontFamilies(qtId) : QStringList();
    const QString family = families.isEmpty() ? probe.familyName() : families.first();
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    const uintptr_t handle = fonts.next++;
    fonts.fonts[handle] = Registered{qtId, family, QStringList{family} + fullNames(probe), data};
    if (fontsAdded)
        *fontsAdded = 1;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL RemoveFontMemResourceEx(HANDLE handle) {
    using namespace corvane::ui;
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    const auto found = fonts.fonts.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fonts.fonts.end())
        return FALSE;
    if (found->second.qtId >= 0)
        QFontDatabase::removeApplicationFont(found->second.qtId);
    fonts.fonts.erase(found);
    return TRUE;
}
