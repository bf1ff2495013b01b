// The HTML page the control sits in, read whole through the page's moniker into the holder's page buffer;
// the text signed for it is the page library's (corvane/page/page_text.h).
#pragma once

#include "corvane/com/moniker.h"
#include "signature.h"

// Reads the page into the holder's page buffer; 1 on success. A failure (a page too large, or holding a NUL,
// with which the engine signs no text) tells the user once and has the control skip its next moniker request.
BOOL ReadContainerFile(CSignature& holder, IMoniker* moniker);
