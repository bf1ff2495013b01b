// The HTML page the control sits in, as the text it signs: read whole through the page's moniker, then with
// the control's own stored state (its <param> values) taken out.
#pragma once

#include "corvane/com/moniker.h"
#include "signature.h"

#include <string>
#include <string_view>

// Pages larger than this are refused rather than read into memory.
inline constexpr unsigned long long kMaxPageLength = 64ull * 1024 * 1024;

// Reads the page into the holder's page buffer; 1 on success. A failure tells the user once and has the
// control skip its next moniker request. A page holding a NUL is refused: the engine signs no text with one.
BOOL ReadContainerFile(CSignature& holder, IMoniker* moniker);

// The text signed for a page's bytes: each byte as its code page character, the control's state left out.
std::u16string SignedPageText(std::string_view page);
