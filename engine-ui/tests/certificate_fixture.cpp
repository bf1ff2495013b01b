#include "certificate_fixture.h"

#include "corvane/engine/cert_fields.h"
#include "corvane/engine/service_objects.h"

namespace corvane::engine_ui::testing {

using corvane::engine::testing::RegisterServiceModule;

void CertificateTest::SetUp() {
    ComTest::SetUp();
    for (const char* module : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"})
        RegisterServiceModule(module);
}

void CertificateTest::TearDown() {
    ComTest::TearDown();
}

ComPtr<IEnumCertificate> CertificateTest::NewChain() {
    ComPtr<IEnumCertificate> chain;
    EXPECT_EQ(CreateCertificateList(chain.put()), S_OK);
    ICertificate* master = nullptr;
    EXPECT_EQ(chain->GetMemMaster(&master), S_OK);
    EXPECT_EQ(chain->AddCertificate(master), S_OK);
    return chain;
}

ICertificate* CertificateTest::AddChild(IEnumCertificate* chain, const CertificateFields& fields) {
    ICertificate* last = nullptr;
    EXPECT_EQ(chain->GetCertificateByIndex(Count(chain) - 1, &last), S_OK);
    ICertificate* child = nullptr;
    EXPECT_EQ(chain->CreateChild(last, &child), S_OK);
    for (const auto& [name, text] : fields.texts)
        EXPECT_TRUE(SetCertFieldString(child, name.c_str(), CString(text.c_str()))) << name;
    if (fields.validFrom) {
        EXPECT_TRUE(SetCertFieldDword(child, "Valid From Date:", fields.validFrom));
    }
    if (fields.validTo) {
        EXPECT_TRUE(SetCertFieldDword(child, "Valid To Date:", fields.validTo));
    }
    return child;
}

ULONG CertificateTest::Count(IEnumCertificate* chain) {
    ULONG count = 0;
    chain->GetCertificatesCount(&count);
    return count;
}

} // namespace corvane::engine_ui::testing
