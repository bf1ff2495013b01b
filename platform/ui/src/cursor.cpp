/*
 * Provides the platform's cursor handles and pointer position over Qt. LoadCursor and CreateCursor
 * put a QCursor into a store that is never emptied and return its address as the handle; SetCursor
 * then gives that shape to the widget under the pointer. The pointer position is a noted value,
 * updated through NotePointerPos, so GetCursorPos does not ask Qt. CWaitCursor works apart from
 * the handles, on Qt's stack of override cursors.
 */
#include "corvane/ui/cursor.h"

#include "qt_bridge.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QWidget>
#include <deque>
#include <map>

struct CursorShape {
    QCursor cursor;
};

namespace {
std::deque<CursorShape>& shapes() {
    static std::deque<CursorShape> made; // addresses stay valid: handles point into it
    return made;
}
std::map<UINT, HCURSOR>& registered() {
    static std::map<UINT, HCURSOR> cursors;
    return cursors;
}
HCURSOR& current() {
    static HCURSOR shown = nullptr;
    return shown;
}
HCURSOR make(const QCursor& cursor) {
    shapes().push_back(CursorShape{cursor});
    return &shapes().back();
}
} // namespace

namespace corvane::ui {
void RegisterCursor(UINT id, HCURSOR cursor) {
    registered()[id] = cursor;
}
} // namespace corvane::ui

HCURSOR LoadCursor(HINSTANCE, UINT id) {
    // Qt needs its application object before a QCursor can be made.
    corvane::ui::EnsureApplication();
    // Registered cursors come first, so registering a standard id replaces the standard shape.
    if (const auto found = registered().find(id); found != registered().end())
        return found->second;
    static const std::map<UINT, Qt::CursorShape> standard = {
        {IDC_ARROW, Qt::ArrowCursor},      {IDC_IBEAM, Qt::IBeamCursor},     {IDC_WAIT, Qt::WaitCursor},
        {IDC_CROSS, Qt::CrossCursor},      {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_NO, Qt::ForbiddenCursor},
        {IDC_HAND, Qt::PointingHandCursor}};
    const auto shape = standard.find(id);
    if (shape == standard.end())
        return nullptr;
    static std::map<UINT, HCURSOR> loaded;
    // The first request for an id makes the cursor and later ones reuse it, so the store does not
    // grow with each call.
    auto& handle = loaded[id];
    if (!handle)
        handle = make(QCursor(shape->second));
    return handle;
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || !andPlane || !xorPlane)
        return nullptr;
    corvane::ui::EnsureApplication();
    // Each row of the planes is padded to 16 bits: a width of 16 takes 2 bytes, 17 or 20 takes 4.
    const int stride = ((width + 15) / 16) * 2;
    const auto* andBits = static_cast<const uchar*>(andPlane);
    const auto* xorBits = static_cast<const uchar*>(xorPlane);
    // Qt's pair: bitmap 1 and mask 1 black, bitmap 0 and mask 1 white, mask 0 transparent (or inverted
    // where the bitmap is 1).
    QImage bitmap(width, height, QImage::Format_Mono), mask(width, height, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
            const int bit = 7 - (x % 8);
            const bool a = (andBits[y * stride + x / 8] >> bit) & 1,
                       o = (xorBits[y * stride + x / 8] >> bit) & 1;
            // The AND bit clears the mask and the XOR bit picks the colour: 0/0 gives black, 0/1
            // white, 1/0 transparent and 1/1 inverted.
            bitmap.setPixel(x, y, (!a && !o) || (a && o) ? 1 : 0);
            mask.setPixel(x, y, a ? 0 : 1);
        }
    return make(QCursor(QBitmap::fromImage(bitmap), QBitmap::fromImage(mask), hotX, hotY));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = std::exchange(current(), cursor);
    // A widget that has grabbed the mouse gets its events wherever the pointer is, so its cursor
    // is the one to change.
    QWidget* target = QWidget::mouseGrabber();
    if (!target)
        target = QApplication::widgetAt(QCursor::pos());
    if (target) {
        if (cursor)
            target->setCursor(cursor->cursor);
        else
            target->unsetCursor();
    }
    return previous;
}

namespace {
POINT& lastCursorPos() {
    static POINT position{0, 0};
    return position;
}
} // namespace

BOOL SetCursorPos(int x, int y) {
    corvane::ui::EnsureApplication();
    // Both positions are noted before Qt is asked to move the pointer, so GetCursorPos gives the
    // new place at once, even on a platform such as Wayland that may not let a program move it.
    lastCursorPos() = POINT{x, y};
    corvane::ui::NotePointerPos(POINT{x, y});
    QCursor::setPos(x, y);
    return TRUE;
}

namespace {
POINT& pointerPos() {
    static POINT seen{0, 0};
    return seen;
}
} // namespace

void corvane::ui::NotePointerPos(POINT screen) {
    pointerPos() = screen;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    *point = pointerPos();
    return TRUE;
}

POINT corvane::ui::LastCursorPos() {
    return lastCursorPos();
}

CWaitCursor::CWaitCursor() {
    corvane::ui::EnsureApplication();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    QApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore() {
    // Changes the top of the override stack instead of pushing, so the destructor's single restore
    // still balances the constructor.
    QApplication::changeOverrideCursor(Qt::WaitCursor);
}
