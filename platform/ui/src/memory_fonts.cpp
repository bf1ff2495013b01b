/*
 * Keeps fonts handed over as bytes in one table for the process and builds a raw font from them on
 * request. Adding a font first checks that it parses, then stores the bytes under a counter value
 * that is cast to the handle; lookup and removal cast the handle back to that key. The mutex
 * guards both the table and the counter, so it is taken before either is touched.
 */
#include "memory_fonts.h"

#include "corvane/ui/dc.h"
#include "qt_bridge.h"

#include <QByteArray>
#include <map>
#include <mutex>

namespace corvane::ui {

namespace {
struct Registry {
    std::mutex lock;
    std::map<uintptr_t, QByteArray> fonts;
    // Counting from 1 keeps every new handle apart from the null that reports failure.
    uintptr_t next = 1;
};

Registry& registry() {
    static Registry fonts;
    return fonts;
}
} // namespace

std::optional<QRawFont> memoryFont(HANDLE handle, double pixels) {
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    const auto found = fonts.fonts.find(reinterpret_cast<uintptr_t>(handle));
    if (found == fonts.fonts.end())
        return std::nullopt;
    QRawFont font(found->second, pixels);
    if (!font.isValid())
        return std::nullopt;
    return font;
}

} // namespace corvane::ui

HANDLE AddFontMemResourceEx(const void* fontData, DWORD size, void*, DWORD* fontsAdded) {
    using namespace corvane::ui;
    if (fontsAdded)
        *fontsAdded = 0;
    if (!fontData || size == 0)
        return nullptr;
    EnsureApplication();
    // This constructor copies the bytes, so the table does not depend on the caller's buffer.
    const QByteArray data(static_cast<const char*>(fontData), qsizetype(size));
    // The face must be readable as a whole before it is drawn from: QRawFont parses it as drawing will.
    if (!QRawFont(data, 12).isValid())
        return nullptr;
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    const uintptr_t handle = fonts.next++;
    fonts.fonts[handle] = data;
    if (fontsAdded)
        *fontsAdded = 1;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL RemoveFontMemResourceEx(HANDLE handle) {
    using namespace corvane::ui;
    Registry& fonts = registry();
    std::lock_guard guard(fonts.lock);
    return fonts.fonts.erase(reinterpret_cast<uintptr_t>(handle)) ? TRUE : FALSE;
}
