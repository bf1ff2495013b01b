// A new inkmark as the editor makes one once its font is built: the font's face name and its signature
// glyph become the drawing, and the definitions sheet is filled from the command line and saved.
#include "commands.h"
#include "corvane/base/text.h"
#include "corvane/engine/crypt_data.h"
#include "headless_runner.h"

#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <limits>
#include <vector>

namespace corvane::inkmark {

namespace {

// The drawing's box: the glyph scaled to fit, y down, as the editor's drawing keeps its points.
constexpr double kDrawingHeight = 1000;

// The outline of the font's 'A' (the symbol's character), or of its first glyph with an outline, as
// contours of points; false when the font has no outline at all.
bool GlyphDrawing(const QRawFont& font, CSigShow* drawing) {
    QList<quint32> glyphs = font.glyphIndexesForString("A");
    QPainterPath path;
    if (!glyphs.isEmpty() && glyphs.front() != 0)
        path = font.pathForGlyph(glyphs.front());
    for (quint32 glyph = 1; path.isEmpty() && glyph < 64; ++glyph)
        path = font.pathForGlyph(glyph);
    if (path.isEmpty())
        return false;
    const QRectF box = path.boundingRect();
    const double scale = kDrawingHeight / std::max(box.height(), 1.0);
    std::vector<WORD> points, counts;
    for (const QPolygonF& contour : path.toSubpathPolygons()) {
        for (const QPointF& point : contour) {
            points.push_back(WORD((point.x() - box.left()) * scale));
            points.push_back(WORD((point.y() - box.top()) * scale));
        }
        counts.push_back(WORD(contour.size()));
    }
    const double width = std::min(box.width() * scale, double(std::numeric_limits<SHORT>::max()));
    drawing->SetPoints(points, counts, DWORD(counts.size()), SHORT(width), SHORT(kDrawingHeight));
    return true;
}

} // namespace

int CreateInkmark(const std::string& fontPath, const std::string& name, const std::string& eMail,
                  const std::string& password, const std::string& out) {
    QFile file(QString::fromStdString(corvane::ansiToUtf8(fontPath)));
    const QRawFont font(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), 1000);
    CSigShow drawing;
    if (!font.isValid() || !GlyphDrawing(font, &drawing)) {
        PrintError("The font " + fontPath + " cannot be read as a TrueType font with a glyph.");
        return kFailed;
    }
    HeadlessRunner runner;
    HeadlessDialogs dialogs;
    runner.definitions = [&](corvane::testing::DefinitionsStandIn& sheet) {
        sheet.FillSigner(name.c_str(), eMail.c_str(), password.c_str());
        sheet.signer.location = out.c_str();
        sheet.Save();
    };
    CCryptData ink;
    const std::string face = corvane::utf8ToAnsi(font.familyName().toStdString()).value_or("Inkmark");
    if (ink.Create(face.c_str(), fontPath.c_str(), drawing, nullptr))
        return kDone;
    // A sheet left open or cancelled leaves no error of its own.
    if (ink.GetLastError() == 0)
        PrintError("The inkmark was not created.");
    ink.ShowLastError(nullptr);
    return kFailed;
}

} // namespace corvane::inkmark
