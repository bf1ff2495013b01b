// Whether a picture shows a font's glyph: the ink drawn compared with the glyph rendered from the font's
// bytes alone, both cropped to their ink, as intersection over union.
#pragma once

#include <QByteArray>
#include <QImage>

namespace corvane::testing {

// 1 when the dark pixels of `drawn` are exactly those of `character`'s glyph of `font` rendered alone at
// `pixels` pixels per em (laid on each other at the top-left corners of their ink), 0 when none are shared
// or either has no ink.
double GlyphOverlap(const QImage& drawn, const QByteArray& font, int pixels, char16_t character);

} // namespace corvane::testing
