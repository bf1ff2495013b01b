// Distinguished names as text: one attribute's first value, and the simple string form of the whole name.
#pragma once

#include <optional>
#include <string>

struct X509_name_st;

namespace corvane::crypto {

// The first value of the attribute `oid` (dotted text) in encoded order, as wide text; nothing when the
// name has none. A value that is not a string, or holds a NUL, is given in full as "#" and the hex of its
// encoding.
std::optional<std::u16string> nameAttribute(const X509_name_st* name, const char* oid);

// The values in encoded order, ", " between relative names and " + " inside one, each quoted when it needs
// to be (see CERT_SIMPLE_NAME_STR).
std::u16string simpleNameString(const X509_name_st* name);

} // namespace corvane::crypto
