// The sign policy: which parts of a container document are signed. Its text is an organisation part up to
// and including the first "~" ("Doc:d,Norm:n,Foot:f,Header:h,Footer:r,LetSigner:l,~"), then the signer's
// part ("Doc:d,Norm:n,Foot:f,Header:h,Footer:r,#"). "LetSigner:1" lets the signer's part apply; any other
// value, or none, leaves the organisation's. The text lives in the registry as the user's default and in
// the "Sign Policy" field of a signer's certificate.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/services/certificates.h"

#include <string>
#include <string_view>

// The character that follows the first `tag` in `text`; 0 when the tag is missing or ends the text.
char FindTagValueChar(const char* text, const char* tag);

// The policy text of the last certificate of a chain of more than 2: whole, or the part that applies to
// the signer (SignPolicyPartThatApplies). 0 without such a certificate or without a byte field
// "Sign Policy".
BOOL GetCertificateSignPolicy(IEnumCertificate* list, CString* out, BOOL whole);
// 1 when the list holds more than 2 certificates and the last one has a field "Sign Policy".
BOOL HasSignPolicyField(IEnumCertificate* list);

// The signer's part (after the first "~"; empty without one) when "LetSigner:1", else the organisation's
// (up to and including the first "~"; the whole text without one).
std::string SignPolicyPartThatApplies(std::string_view policy);
// The text up to and including the first "~"; empty without one.
std::string SignPolicyOrganisationPart(std::string_view policy);

struct SignPolicyValues {
    int doc = 0;  // 1: all document data (colours, fonts, objects)
    int norm = 1; // 1: normal text only; 2: with its properties
    int foot = 0; // footnotes, header, footer: 0 skipped, 1 text only, 2 with properties
    int header = 0;
    int footer = 0;
    int letSigner = 0; // 1: the signer may set his own part
    bool operator==(const SignPolicyValues&) const = default;
};

// The values of a policy text. The certificate's policy comes from outside: a value counts only as a digit
// its item allows (doc and letSigner 0-1, norm 1-2, the others 0-2); any other character, a tag that ends
// the text or a missing tag gives that item's default. With `signerPart` and LetSigner 1 the values are
// read from the signer's part, else from the first occurrences in the whole text.
SignPolicyValues ParseSignPolicy(std::string_view policy, bool signerPart);
// "Doc:d,Norm:n,Foot:f,Header:h,Footer:r,LetSigner:l,~" of the values.
std::string BuildSignPolicyOrganisationPart(const SignPolicyValues& values);
// "Doc:d,Norm:n,Foot:f,Header:h,Footer:r,#" of the values.
std::string BuildSignPolicySignerPart(const SignPolicyValues& values);
