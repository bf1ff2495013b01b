// CF_HDROP: a list of file names in one global block, as a drag or a selection of files hands it over. The
// block starts with DROPFILES; at its pFiles offset the names follow, each ended by NUL, the list ended by
// one more NUL; fWide names are UTF-16.
#pragma once

#include "corvane/base/geometry.h"
#include "corvane/com/memory.h"

struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

using HDROP = HGLOBAL;

// With `index` 0xFFFFFFFF the number of names; otherwise the length of name `index` (ANSI, without its
// NUL), copied into `file` cut to `size` - 1 characters when a buffer is given (then the count copied).
// A block that is not a whole list, or an index past its end, gives 0.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
