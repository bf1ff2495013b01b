/*
 * Turns a system X509 context into the field list of a certificate. Name attributes are read as
 * text through the crypto API, dates and public key through certificateFacts, and small builders
 * wrap the values with their type and stored bytes. An issuer request stops after the name fields;
 * a subject request weaves them into the full fixed order. The link to the context itself is added
 * separately.
 */
#include "x509_fields.h"

#include "corvane/base/little_endian.h"
#include "field_names.h"
#include "stored_bytes.h"
#include "x509_link.h"

#include <algorithm>

namespace corvane::services {

namespace {

// The first call returns the length with its terminator, the second fills the buffer, and the
// resize drops the terminator: 6 for a five-letter name becomes 5. An absent attribute reports 1
// and so gives an empty text.
std::u16string attribute(PCCERT_CONTEXT context, DWORD flags, const char* oid) {
    const DWORD size = CertGetNameStringW(context, CERT_NAME_ATTR_TYPE, flags, oid, nullptr, 0);
    std::u16string text(size, u'\0');
    CertGetNameStringW(context, CERT_NAME_ATTR_TYPE, flags, oid, text.data(), size);
    text.resize(size ? size - 1 : 0);
    return text;
}

std::u16string simpleName(PCCERT_CONTEXT context, DWORD flags) {
    const DWORD form = CERT_SIMPLE_NAME_STR;
    const DWORD size = CertGetNameStringW(context, CERT_NAME_RDN_TYPE, flags, &form, nullptr, 0);
    std::u16string text(size, u'\0');
    CertGetNameStringW(context, CERT_NAME_RDN_TYPE, flags, &form, text.data(), size);
    text.resize(size ? size - 1 : 0);
    return text;
}

// Holds a date to what four bytes can carry: -5 becomes 0 and 4294967296 becomes 4294967295, where
// a plain cast would wrap to a wrong date.
ULONG storedDate(int64_t seconds) {
    return ULONG(std::clamp<int64_t>(seconds, 0, 0xFFFFFFFF));
}

StoredField text(const WCHAR* name, const std::u16string& value) {
    return {name, FT_WCHAR, utf16Bytes(value)};
}

StoredField number(const WCHAR* name, size_t value) {
    StoredField field{name, FT_DWORD, {}};
    putDword(field.value, DWORD(value));
    return field;
}

StoredField bytes(const WCHAR* name, std::vector<BYTE> value) {
    return {name, FT_LPBYTE, std::move(value)};
}

} // namespace

StoredCertificate x509Fields(PCCERT_CONTEXT context, NameOf name) {
    const DWORD flags = name == NameOf::Issuer ? CERT_NAME_ISSUER_FLAG : 0;
    std::u16string title = attribute(context, flags, "2.5.4.12");
    if (title.empty())
        title = attribute(context, flags, "2.5.4.11");
    // The subject branch below picks these by position, so reordering them here changes the order
    // of the full list.
    const StoredField nameFields[] = {
        text(names::kDisplayName, attribute(context, flags, "2.5.4.3")),
        text(names::kEMail, attribute(context, flags, "1.2.840.113549.1.9.1")),
        text(names::kOwnerName, attribute(context, flags, "2.5.4.32")),
        text(names::kOrganization, attribute(context, flags, "2.5.4.10")),
        text(names::kPhone, attribute(context, flags, "2.5.4.20")),
        text(names::kX500, simpleName(context, flags)),
        text(names::kAddress, attribute(context, flags, "2.5.4.16")),
        text(names::kTitle, title),
    };
    StoredCertificate stored;
    if (name == NameOf::Issuer) {
        stored.fields.assign(std::begin(nameFields), std::end(nameFields));
        return stored;
    }
    // Without facts the key is empty and its length and both dates are 0, but the fields are still
    // present.
    const auto facts = crypto::certificateFacts(context);
    const std::vector<BYTE> key = facts ? facts->publicKey : std::vector<BYTE>{};
    stored.fields = {
        nameFields[0],
        nameFields[1],
        text(names::kFax, u""),
        nameFields[2],
        nameFields[3],
        nameFields[4],
        text(names::kHomePage, u""),
        text(names::kCertificateId, u""),
        text(names::kParentId, u""),
        number(names::kValidFrom, facts ? storedDate(facts->notBefore) : 0),
        number(names::kValidTo, facts ? storedDate(facts->notAfter) : 0),
        nameFields[5],
        nameFields[6],
        nameFields[7],
        text(names::kRole, u""),
        number(names::kPublicKeyLength, key.size()),
        bytes(names::kPublicKey, key),
        number(names::kHashLength, 0),
        bytes(names::kHash, {}),
    };
    return stored;
}

StoredField x509Pointer(PCCERT_CONTEXT context) {
    return number(names::kX509Pointer, crypto::handleOfContext(context));
}

void addX509Link(StoredCertificate& certificate, PCCERT_CONTEXT context) {
    certificate.fields.push_back(x509Pointer(context));
    certificate.fields.push_back(bytes(names::kX509Buffer, x509::exportX509Data(context)));
}

} // namespace corvane::services
