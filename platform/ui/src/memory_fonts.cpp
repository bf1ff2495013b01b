#include "memory_fonts.h"

#include "corvane/ui/dc.h"
#include "qt_bridge.h"

#include <QFontDatabase>
#include <QRawFont>
#include <map>
#include <mutex>

namespace corvane::ui {

namespace {
struct Registered {
    int qtId;
    QString family;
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
} // namespace

std::optional<MemoryFont> findMemoryFont(const QString& face) {
    const auto names = [&face](const QString& family) {
        if (family.compare(face, Qt::CaseInsensitive) == 0)
            return true;
        return face.size() == LF_FACESIZE - 1 && family.size() > face.size() &&
               family.left(face.size()).compare(face, Qt::CaseInsensitive) == 0;
    };
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    // The latest registration of a family wins, as it would for a font loaded again.
    for (auto it = fonts.fonts.rbegin(); it != fonts.fonts.rend(); ++it)
        if (names(it->second.family))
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
    fonts.fonts[handle] = Registered{qtId, family, data};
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
