// Test support for the certificate dialogs: the three signature servers registered, and certificate lists
// made by the certificate services themselves, root first, each child with the fields a test gives.
#pragma once

#include "corvane/com/unknown.h"
#include "corvane/services/certificates.h"
#include "service_modules.h"

#include <cstdint>
#include <map>
#include <string>

namespace corvane::engine_ui::testing {

// Texts and times of one certificate; times are seconds since 1970 (0: not set).
struct CertificateFields {
    std::map<std::string, std::string> texts;
    uint32_t validFrom = 0;
    uint32_t validTo = 0;
};

class CertificateTest : public corvane::engine::testing::ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new list holding the built-in master.
    ComPtr<IEnumCertificate> NewChain();
    // A child of the chain's last certificate, with `fields`; the list keeps it.
    ICertificate* AddChild(IEnumCertificate* chain, const CertificateFields& fields);
    static ULONG Count(IEnumCertificate* chain);
};

} // namespace corvane::engine_ui::testing
