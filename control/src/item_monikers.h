// The names by which the inkmarks of one document find each other in the running object table: an item
// moniker "!<application>.<document>.Corva<identifier in upper-case hexadecimal>".
#pragma once

#include "corvane/com/moniker.h"
#include "corvane/mfc/cstring.h"

// "Corva" and the identifier in upper-case hexadecimal without leading zeros (26: "Corva1A").
CString InkmarkItemName(DWORD id);
// The application name, ".", the document name, "." and the item name.
CString InkmarkMonikerText(const CString& application, const CString& document, DWORD id);
// The item moniker of that text with the delimiter "!".
HRESULT CreateInkmarkItemMoniker(const CString& application, const CString& document, DWORD id,
                                 IMoniker** moniker);
