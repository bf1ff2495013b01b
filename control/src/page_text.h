// The HTML page the control sits in, as the text it signs: read whole through the page's moniker, then with
// every object element (the control's own stored state among them) taken out.
#pragma once

#include "corvane/com/moniker.h"
#include "object_elements.h"
#include "signature.h"

// Pages larger than this are refused rather than read into memory.
inline constexpr unsigned long long kMaxPageLength = 64ull * 1024 * 1024;

// Reads the page into the holder's page buffer; 1 on success. A failure tells the user once and has the
// control skip its next moniker request.
BOOL ReadContainerFile(CSignature& holder, IMoniker* moniker);
