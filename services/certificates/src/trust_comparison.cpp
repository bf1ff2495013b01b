/*
 * Compares two stored certificates position by position, so a moved, added or dropped field
 * already makes them different. Whether each side is signed is settled before the loop, because it
 * decides both if a changed end date passes and which kind of match is reported.
 */
#include "trust_comparison.h"

#include "field_names.h"

namespace corvane::services {

namespace {

bool isSigned(const StoredCertificate& certificate) {
    for (const StoredField& field : certificate.fields) {
        if (field.name == names::kHash)
            return field.type == FT_LPBYTE && !field.value.empty();
    }
    return false;
}

bool comparableType(FIELD_TYPE type) {
    return type == FT_WCHAR || type == FT_DWORD || type == FT_LPBYTE;
}

} // namespace

TrustMatch compareTrusted(const StoredCertificate& registered, const StoredCertificate& listed) {
    if (registered.fields.size() != listed.fields.size())
        return TrustMatch::Different;
    const bool registeredSigned = isSigned(registered);
    const bool listedSigned = isSigned(listed);
    for (size_t i = 0; i < registered.fields.size(); ++i) {
        const StoredField& a = registered.fields[i];
        const StoredField& b = listed.fields[i];
        if (a.name != b.name)
            return TrustMatch::Different;
        if (a.name == names::kHashLength)
            continue;
        if (a.name == names::kHash) {
            if (a.type != FT_LPBYTE || (!a.value.empty() && !b.value.empty() && a.value != b.value))
                return TrustMatch::Different;
            continue;
        }
        if (a.type != b.type || !comparableType(a.type))
            return TrustMatch::Different;
        // An unsigned copy with end date 100 and a signed one with 200 pass here; two signed or
        // two unsigned ones with those dates are Different.
        const bool acceptedDateChange = a.name == names::kValidTo && registeredSigned != listedSigned;
        if (a.value != b.value && !acceptedDateChange)
            return TrustMatch::Different;
    }
    // A signed registered copy met by an unsigned listed one gives Same.
    return !registeredSigned && listedSigned ? TrustMatch::SignedSinceRegistered : TrustMatch::Same;
}

} // namespace corvane::services
