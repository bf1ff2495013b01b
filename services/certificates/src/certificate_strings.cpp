/*
 * Holds the texts behind the string ids and returns one by its id.
 */
#include "certificate_strings.h"

#include "corvane/base/strings.h"

namespace corvane::services {

namespace {

// checkValidity compares the editor role with a certificate's role field for exact equality, so a
// changed text no longer matches certificates already issued.
constexpr StringResource kStrings[] = {
    {IDS_SOFTWARE, "Software"},         {IDS_COMPANY, "Ostrel"},
    {IDS_CERTIFICATES, "Certificates"}, {IDS_EDITOR_ROLE, "Ambrel editor certificate"},
    {IDS_PRODUCT, "Corvane"},           {IDS_X509_ISSUER_ROLE, "*Issuer's X509 certificate"},
    {IDS_X509_CHAIN_ROLE, "*Issuer :"}, {IDS_X509_SIGNER_ROLE, "Signer's X509 certificate"},
};
const StringTable strings(kStrings);

} // namespace

std::string certificateString(UINT id) {
    return loadString(id);
}

} // namespace corvane::services
