// The sign policy that a signer's certificate carries in its "Sign Policy" field: an organisation part up
// to and including the first "~", then the signer's part. "LetSigner:1" in the text lets the signer's part
// apply; any other value, or none, leaves the organisation's.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"

// The character that follows the first `tag` in `text`; 0 when the tag is missing or ends the text.
char FindTagValueChar(const char* text, const char* tag);

// The policy text of the last certificate of a chain of more than 2: whole, or the part that applies to
// the signer (with no "~": the empty text when the signer's part applies, else the whole text). 0 without
// such a certificate or without a byte field "Sign Policy".
BOOL GetCertificateSignPolicy(IEnumCertificate* list, CString* out, BOOL whole);
