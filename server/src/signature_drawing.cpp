// The server holder's drawing: the painter in the document's display mode.
#include "corvane/ui/dc.h"
#include "signature.h"
#include "vexel_srv_doc.h"

namespace {

// Shape and glyph, as a document that was never asked shows them.
constexpr int kDisplayBoth = 2;

} // namespace

void CSignature::Draw(CDC* dc, const CRect& rect) {
    if (!m_loaded)
        return;
    auto* document = dynamic_cast<CVexelSrvDoc*>(m_pOwner);
    m_painter.Draw(dc, rect, m_inkmark, document ? document->GetDisplayMode() : kDisplayBoth, FALSE);
}
