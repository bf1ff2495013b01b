// What an issuer's signature over a certificate covers.
//
// The signed text holds every field in index order. A field enters as its name and, unless it is the
// signature itself ("Certificate Hash", "CertHash length") or a handle of this process ("X509 pointer"),
// its type and value. Names and values enter as the hex form of their byte count followed by the hex form
// of their bytes (the name's UTF-16LE characters; the value as the list byte format stores it, "Sign
// Policy" only up to and including its first "~"), the type as the hex form of its number. Every piece
// carries its length, so no value can move across a field boundary, and the text is plain hex, which
// passes the ANSI code page unchanged. The key is part of it: replacing a certificate's key breaks the
// issuer's signature.
//
// Hex form: each byte as two characters of "0123456789abcdef", the low four bits first; a number as its
// four little-endian bytes.
#pragma once

#include "corvane/services/fields.h"

#include <string>
#include <vector>

namespace corvane::services {

// E_UNEXPECTED for a certificate without fields, E_NOTIMPL for a field of a type that has no stored form.
HRESULT buildSignedText(IFields* certificate, std::u16string& text);

// The sign code: the display name in the ANSI code page with its terminating zero. E_UNEXPECTED for an
// empty display name; the field list's error when there is none.
HRESULT buildSignCode(IFields* certificate, std::vector<BYTE>& code);

} // namespace corvane::services
