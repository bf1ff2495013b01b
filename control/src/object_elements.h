// An HTML page's object elements, taken out of the page text that is signed: the control's own stored
// state lives in its element and changes with every save.
#pragma once

#include <cstddef>
#include <vector>

// Rewrites `page` (its first `length` bytes) in place: NULs become '1', and each element from "<object" to
// the next "</object>" inclusive (any case; to the end when none follows) is dropped. NUL-terminates the
// result and returns its length.
size_t StripObjectElements(std::vector<char>& page, size_t length);
