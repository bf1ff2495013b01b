// The editor's last steps, run by a view that is never shown: the symbol 'A' built from the traced outlines,
// the working Zarn font written as a TrueType file the user chose, and the creation of an inkmark from a
// TrueType font written into a temporary file.
#pragma once

#include "corvane/engine/sig_show.h"
#include "corvane/mfc/cstring.h"

class CCommonView {
public:
    // Builds 'A' of group "Uppercase" into the session's point symbols and opens the symbol document.
    void BuildSymbolFromOutline();
    // Builds the working Zarn font into a temporary TrueType file for a new inkmark with `drawing`.
    void CreateInkmark(CSigShow drawing);
    // Writes the working Zarn font as a TrueType file at `pathName`, named after `fileName`.
    void SaveTrueTypeFont(const CString& fileName, const CString& pathName);
};
