// The text an inkmark signs over a document: the document's own text and, when the inkmark relies on
// earlier inkmarks of the document, its identifier list after it. The list is then covered by the
// inkmark's signature: taking an earlier inkmark out of the stored list makes the inkmark invalid, just as
// deleting that inkmark does. An inkmark that relies on none signs the document's text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CCryptData;

// `text` followed, for an inkmark whose list holds more than its own identifier, by a group separator
// (U+001D) and each identifier of the list as eight upper-case hexadecimal digits, in the list's order.
// Nothing when the document's own text already ends as such a list does: it could stand for another list.
std::optional<std::u16string> ListBoundText(CCryptData& inkmark, std::u16string_view text);
