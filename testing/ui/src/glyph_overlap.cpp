/*
 * Scores how well a drawn character matches the same glyph rendered straight from the font's
 * bytes. Both pictures are cropped to their ink, so where the character was drawn does not matter,
 * though its size and shape do.
 */
#include "corvane/testing/glyph_overlap.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <algorithm>

namespace corvane::testing {
namespace {

// A position outside the picture counts as blank, which lets GlyphOverlap scan two boxes of
// different sizes.
bool IsInk(const QImage& picture, int x, int y) {
    return picture.valid(x, y) && qGray(picture.pixel(x, y)) < 128;
}

QImage InkBox(const QImage& picture) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (IsInk(picture, x, y))
                box |= QRect(x, y, 1, 1);
    return picture.copy(box);
}

QImage GlyphAlone(const QByteArray& bytes, int pixels, char16_t character) {
    const QRawFont font(bytes, pixels);
    QImage alone(pixels * 12, pixels * 4, QImage::Format_RGB32);
    alone.fill(Qt::white);
    if (!font.isValid())
        return alone;
    QPainter painter(&alone);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(font.glyphIndexesForString(QString(QChar(character))));
    run.setPositions({QPointF(0, 0)});
    // The baseline starts inside the picture to leave room on all sides: at 20 pixels the picture
    // is 240x80 and the origin (80, 40).
    painter.drawGlyphRun(QPointF(pixels * 4, pixels * 2), run);
    return alone;
}

} // namespace

double GlyphOverlap(const QImage& drawn, const QByteArray& font, int pixels, char16_t character) {
    const QImage a = InkBox(drawn);
    const QImage b = InkBox(GlyphAlone(font, pixels, character));
    int both = 0, either = 0;
    for (int y = 0; y < std::max(a.height(), b.height()); ++y)
        for (int x = 0; x < std::max(a.width(), b.width()); ++x) {
            both += IsInk(a, x, y) && IsInk(b, x, y);
            either += IsInk(a, x, y) || IsInk(b, x, y);
        }
    // With 30 shared dark pixels out of 40 dark in either, the score is 0.75; two blank pictures
    // score 0.
    return either ? double(both) / either : 0.0;
}

} // namespace corvane::testing
