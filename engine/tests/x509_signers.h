// A user's own X509 certificate as the suite meets it: taken with its key into "MY", then handed to an X509
// list from there, so that the list's last certificate can sign.
#pragma once

#include "corvane/com/unknown.h"
#include "corvane/services/certificates.h"
#include "corvane/x509testing/test_certificates.h"

#include <vector>

namespace corvane::engine::testing {

// The bytes an X509 list exports for the "MY" copy of `mine` (as the import dialog stores them).
std::vector<BYTE> ExportedFromMy(const corvane::x509testing::TestCertificate& mine);
// `mine` and its key imported into "MY", then exported from there.
std::vector<BYTE> PersonalX509Bytes(const corvane::x509testing::TestCertificate& mine);
// A new X509 list imported from those bytes: `mine` after its issuers.
ComPtr<IEnumCertificate> PersonalX509List(const corvane::x509testing::TestCertificate& mine);

} // namespace corvane::engine::testing
