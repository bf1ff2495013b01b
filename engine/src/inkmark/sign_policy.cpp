// The sign-policy text: its values, its parts and the policy of a signer's certificate.
#include "corvane/engine/sign_policy.h"

#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/services/common/signer_certificate.h"

#include <cstring>

namespace {

// HasSignPolicyField spells the same name again as UTF-16 text; the two must stay equal, or one
// would find a field that the other misses.
constexpr const char* kFieldName = "Sign Policy";

// The member's digit after `tag`, when it lies in [low, high]; else `fallback`.
int TagDigit(const std::string& text, const char* tag, int low, int high, int fallback) {
    // Only one character is read, so "Doc:12" counts as 1. A missing tag yields the character 0,
    // which is no digit and so leads to the fallback.
    const char c = FindTagValueChar(text.c_str(), tag);
    const int value = c - '0';
    return c >= '0' && c <= '9' && value >= low && value <= high ? value : fallback;
}

// Every item ends in a comma, as in "Doc:1,Norm:2,Foot:0,Header:1,Footer:0,". Values are not
// checked here, and since reading takes one digit, only 0 to 9 can survive a round trip.
std::string DocumentItems(const SignPolicyValues& v) {
    return "Doc:" + std::to_string(v.doc) + ",Norm:" + std::to_string(v.norm) +
           ",Foot:" + std::to_string(v.foot) + ",Header:" + std::to_string(v.header) +
           ",Footer:" + std::to_string(v.footer) + ",";
}

} // namespace

char FindTagValueChar(const char* text, const char* tag) {
    if (!text || !tag)
        return 0;
    const char* found = std::strstr(text, tag);
    if (!found)
        return 0;
    // The first occurrence of the tag decides. A tag at the very end of the text gives the
    // terminator, the same 0 as a missing tag.
    return found[std::strlen(tag)];
}

// The text is split at the first tilde. "Doc:1,LetSigner:1,~Doc:0,#" gives "Doc:0,#", while with
// LetSigner:0 it gives "Doc:1,LetSigner:0,~". Without a tilde the signer's part is empty and the
// organisation's is the whole text.
std::string SignPolicyPartThatApplies(std::string_view policy) {
    const std::string text(policy);
    const size_t tilde = text.find('~');
    // Only the digit 1 lets the signer's part apply; anything else is the organisation's.
    if (FindTagValueChar(text.c_str(), "LetSigner:") == '1')
        return tilde == std::string::npos ? std::string() : text.substr(tilde + 1);
    return tilde == std::string::npos ? text : text.substr(0, tilde + 1);
}

// Unlike SignPolicyPartThatApplies, this returns nothing when there is no tilde, and it ignores
// LetSigner.
std::string SignPolicyOrganisationPart(std::string_view policy) {
    const size_t tilde = policy.find('~');
    return tilde == std::string_view::npos ? std::string() : std::string(policy.substr(0, tilde + 1));
}

BOOL GetCertificateSignPolicy(IEnumCertificate* list, CString* out, BOOL whole) {
    ICertificate* signer = corvane::services::SignerCertificateOf(list);
    void* bytes = nullptr;
    DWORD length = 0;
    if (!out || !signer || !GetCertFieldBytes(signer, kFieldName, &bytes, &length))
        return FALSE;
    // The field's bytes as a terminated text.
    const auto* chars = static_cast<const char*>(bytes);
    // Reading stops at the first zero byte or at the field's length, so the field needs no
    // terminator. A field without bytes becomes an empty policy and still counts as success.
    const std::string policy = chars ? std::string(chars, strnlen(chars, length)) : std::string();
    CoTaskMemFree(bytes);
    *out = CString(whole ? policy : SignPolicyPartThatApplies(policy));
    return TRUE;
}

// Asks only whether the field can be found and never reads its value.
BOOL HasSignPolicyField(IEnumCertificate* list) {
    ICertificate* signer = corvane::services::SignerCertificateOf(list);
    std::u16string name = u"Sign Policy";
    ULONG index = 0;
    return signer && SUCCEEDED(signer->GetFieldIndex(name.data(), &index));
}

SignPolicyValues ParseSignPolicy(std::string_view policy, bool signerPart) {
    const std::string whole(policy);
    SignPolicyValues v;
    v.letSigner = TagDigit(whole, "LetSigner:", 0, 1, 0);
    const size_t tilde = whole.find('~');
    // The signer's part is used only when it is asked for and LetSigner is 1. Otherwise the whole
    // text is searched, and as the first hit of a tag wins, "Doc:1,LetSigner:0,~Doc:0,#" gives doc
    // 1.
    const std::string part = !signerPart || !v.letSigner  ? whole
                             : tilde == std::string::npos ? std::string()
                                                          : whole.substr(tilde + 1);
    v.doc = TagDigit(part, "Doc:", 0, 1, 0);
    // Norm alone starts at 1, so both a missing item and "Norm:0" become 1.
    v.norm = TagDigit(part, "Norm:", 1, 2, 1);
    v.header = TagDigit(part, "Header:", 0, 2, 0);
    v.footer = TagDigit(part, "Footer:", 0, 2, 0);
    // "Foot:" never occurs inside "Footer:".
    v.foot = TagDigit(part, "Foot:", 0, 2, 0);
    return v;
}

// The closing tilde is the mark at which the reading routines split, so the signer's part has to
// be appended directly after this text.
std::string BuildSignPolicyOrganisationPart(const SignPolicyValues& values) {
    return DocumentItems(values) + "LetSigner:" + std::to_string(values.letSigner) + ",~";
}

std::string BuildSignPolicySignerPart(const SignPolicyValues& values) {
    return DocumentItems(values) + "#";
}
