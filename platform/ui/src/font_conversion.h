// LOGFONT and QFont: one font in the two descriptions.
#pragma once

#include "corvane/ui/logfont.h"

#include <QFont>

namespace corvane::ui {

// The family `font` is drawn in: its face when the machine has it installed, else a fixed family for its
// family and pitch bits, never the font matcher's pick of the day. A font kept from memory is never reached
// by its face name.
QString drawnFamily(const LOGFONT& font);
// `scale` turns logical units of the height into pixels.
QFont toQFont(const LOGFONT& font, double scale = 1.0);
// The font a chooser returned, written over `font`: only what differs from what the chooser was given
// changes, so fields a chooser does not show (character set, escapement, quality) survive unchanged.
void mergeChosenFont(LOGFONT& font, const QFont& chosen);
// `font` with the name of its face's own style that matches its weight and slant: a chooser selects a style
// by name, and one it cannot find by name it replaces with whichever style it lists first.
QFont withStyleName(QFont font);
// A LOGFONT describing `font`: its face, its em height in pixels (negative), weight, slant and lines.
LOGFONT logFontOf(const QFont& font);
// The face name of a LOGFONT as Qt text, and back (cut to the field's 31 characters).
QString faceName(const LOGFONT& font);
void setFaceName(LOGFONT& font, const QString& face);

} // namespace corvane::ui
