// The sign policy of a signer's certificate.
#include "corvane/engine/sign_policy.h"

#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"

#include <cstring>
#include <string>

char FindTagValueChar(const char* text, const char* tag) {
    if (!text || !tag)
        return 0;
    const char* found = std::strstr(text, tag);
    if (!found)
        return 0;
    return found[std::strlen(tag)];
}

BOOL GetCertificateSignPolicy(IEnumCertificate* list, CString* out, BOOL whole) {
    ULONG count = 0;
    if (!list || !out || FAILED(list->GetCertificatesCount(&count)) || count <= 2)
        return FALSE;
    ICertificate* signer = nullptr; // borrowed from the list
    if (FAILED(list->GetCertificateByIndex(count - 1, &signer)) || !signer)
        return FALSE;
    void* bytes = nullptr;
    DWORD length = 0;
    if (!GetCertFieldBytes(signer, "Sign Policy", &bytes, &length))
        return FALSE;
    // The field's bytes as a terminated text.
    const auto* chars = static_cast<const char*>(bytes);
    const std::string policy = chars ? std::string(chars, strnlen(chars, length)) : std::string();
    CoTaskMemFree(bytes);
    if (whole) {
        *out = CString(policy);
        return TRUE;
    }
    // Only the digit 1 lets the signer's part apply; anything else is the organisation's default.
    const bool signerPart = FindTagValueChar(policy.c_str(), "LetSigner:") == '1';
    const size_t tilde = policy.find('~');
    if (signerPart)
        *out = CString(tilde == std::string::npos ? std::string() : policy.substr(tilde + 1));
    else
        *out = CString(tilde == std::string::npos ? policy : policy.substr(0, tilde + 1));
    return TRUE;
}
