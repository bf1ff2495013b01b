/*
 * Translates between the two font descriptions in both directions. toQFont goes one way, taking
 * its family from drawnFamily and its size from emPixels; logFontOf goes back. mergeChosenFont
 * converts the old LOGFONT with toQFont and compares the result with the chosen font field by
 * field. Results depend on the installed fonts, since the family and the measured letter sizes
 * come from them.
 */
#include "font_conversion.h"

#include "qt_bridge.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane::ui {

namespace {
constexpr int kDefaultPixels = 13; // the system font's height when a LOGFONT leaves it to the mapper

// The families a face left to the mapper is drawn in, one per family and pitch: fixed ones
// (fonts-dejavu-core), so that what is drawn never depends on which other fonts a machine has.
const QString kSansFamily = QStringLiteral("DejaVu Sans");
const QString kSerifFamily = QStringLiteral("DejaVu Serif");
const QString kMonoFamily = QStringLiteral("DejaVu Sans Mono");

// The low two bits hold the pitch and the high four the family. Pitch is tested first, so a
// fixed-pitch roman font is drawn in the monospaced family; bits that match nothing end in the
// sans one.
QString defaultFamily(BYTE pitchAndFamily) {
    if ((pitchAndFamily & 0x3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
        return kMonoFamily;
    if ((pitchAndFamily & 0xF0) == FF_ROMAN)
        return kSerifFamily;
    return kSansFamily;
}

int emPixels(const LOGFONT& font, double scale) {
    // A negative height is the em itself: -12 at scale 1.5 gives 18 pixels. The floor of 1 is
    // needed because QFont refuses a pixel size of zero.
    if (font.lfHeight < 0)
        return std::max(1, int(std::lround(-font.lfHeight * scale)));
    if (font.lfHeight == 0)
        return kDefaultPixels;
    // A positive height is the cell (ascent plus descent); the em is the part of it the face gives letters.
    const double cell = font.lfHeight * scale;
    // The face is measured once at the cell height and scaled by how far it misses: a cell of 20
    // in a face that measures 25 gives 20 * 20 / 25 = 16.
    QFont probe(drawnFamily(font));
    probe.setPixelSize(std::max(1, int(std::lround(cell))));
    const QFontMetricsF metrics(probe);
    const double ratio = metrics.height() > 0 ? cell / metrics.height() : 1.0;
    return std::max(1, int(std::lround(cell * ratio)));
}
} // namespace

QString faceName(const LOGFONT& font) {
    return toQt(std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
}

void setFaceName(LOGFONT& font, const QString& face) {
    const std::string ansi = fromQt(face).substr(0, LF_FACESIZE - 1);
    // Zeroing first clears the rest of a longer old name and leaves a terminator after the new
    // one.
    std::memset(font.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(font.lfFaceName, ansi.data(), ansi.size());
}

QString drawnFamily(const LOGFONT& font) {
    const QString face = faceName(font);
    if (face.isEmpty())
        return defaultFamily(font.lfPitchAndFamily);
    if (QFontDatabase::hasFamily(face))
        return face;
    return defaultFamily(font.lfPitchAndFamily);
}

QFont toQFont(const LOGFONT& font, double scale) {
    QFont result(drawnFamily(font));
    result.setPixelSize(emPixels(font, scale));
    if (font.lfWeight != FW_DONTCARE)
        result.setWeight(QFont::Weight(std::clamp<LONG>(font.lfWeight, 100, 900)));
    result.setItalic(font.lfItalic);
    result.setUnderline(font.lfUnderline);
    result.setStrikeOut(font.lfStrikeOut);
    switch (font.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN:
        result.setStyleHint(QFont::Serif);
        break;
    case FF_SWISS:
        result.setStyleHint(QFont::SansSerif);
        break;
    case FF_MODERN:
        result.setStyleHint(QFont::TypeWriter);
        break;
    default:
        break;
    }
    if ((font.lfPitchAndFamily & 0x3) == FIXED_PITCH)
        result.setFixedPitch(true);
    result.setStyleStrategy(QFont::NoAntialias);
    // A width asks for letters of that average width: the face is stretched to it.
    if (font.lfWidth > 0) {
        // Measured last, with weight, slant and size already set, because they change the widths.
        // A width of 10 against a natural 8 gives 125 percent.
        const double natural = QFontMetricsF(result).averageCharWidth();
        if (natural > 0)
            result.setStretch(std::clamp(int(std::lround(100.0 * font.lfWidth * scale / natural)), 1, 4000));
    }
    return result;
}

QFont withStyleName(QFont font) {
    const QString family = font.family();
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // An oblique face slants as an italic one does.
        const QFont face = QFontDatabase::font(family, style, 12);
        // 1000 outweighs any difference in weight, so slant decides first: for a bold italic font,
        // "Italic" (700 - 400 = 300) beats "Bold" (1000). On a tie the style listed first stays.
        const int slant = (face.style() != QFont::StyleNormal) != font.italic() ? 1000 : 0;
        const int distance = std::abs(face.weight() - font.weight()) + slant;
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    if (!best.isEmpty())
        font.setStyleName(best);
    return font;
}

LOGFONT logFontOf(const QFont& font) {
    LOGFONT described{};
    setFaceName(described, font.family());
    // A font sized in points reports a pixel size of -1; its points are converted at 96 pixels to
    // the inch, so 12 points give 16.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    described.lfHeight = -pixels;
    described.lfWeight = LONG(font.weight());
    described.lfItalic = font.italic();
    described.lfUnderline = font.underline();
    described.lfStrikeOut = font.strikeOut();
    described.lfCharSet = DEFAULT_CHARSET;
    return described;
}

void mergeChosenFont(LOGFONT& font, const QFont& chosen) {
    // Comparing with what the LOGFONT was drawn as, not with its raw fields, keeps values the
    // chooser did not alter: a positive height of 20 drawn at 16 pixels stays 20 if 16 comes back,
    // and becomes -18 if 18 does.
    const QFont before = toQFont(font);
    if (chosen.family() != before.family())
        setFaceName(font, chosen.family());
    const int pixels =
        chosen.pixelSize() > 0 ? chosen.pixelSize() : int(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
    if (pixels != before.pixelSize())
        font.lfHeight = -pixels;
    if (chosen.weight() != before.weight())
        font.lfWeight = LONG(chosen.weight());
    if (chosen.italic() != before.italic())
        font.lfItalic = chosen.italic();
    if (chosen.underline() != before.underline())
        font.lfUnderline = chosen.underline();
    if (chosen.strikeOut() != before.strikeOut())
        font.lfStrikeOut = chosen.strikeOut();
}

} // namespace corvane::ui
