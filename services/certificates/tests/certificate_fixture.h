// What the certificate tests share: the three servers registered in the test's private registry, a
// Security object, certificates made through their class, and a master pair of the test's own.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/services/certificates.h"
#include "corvane/services/results.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::services::testing {

struct KeyPair {
    std::vector<BYTE> publicKey;
    std::vector<BYTE> privateKey;
};

// Thirty days, the unsigned editor certificate's period.
inline constexpr DWORD kThirtyDays = 2592000;
inline constexpr const char* kEditorRole = "Ambrel editor certificate";

// What a standard certificate says; the nineteen fields are made from it in their standard order.
struct CertificateText {
    std::u16string displayName = u"Test signer";
    std::u16string id = u"TEST-1";
    std::u16string role = u"Signer certificate";
    DWORD validFrom = 0;
    DWORD validTo = 0;
    std::vector<BYTE> publicKey;
};

class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<ICertificate> newCertificate();
    ComPtr<IEnumCertificate> newList();
    // A certificate with the nineteen standard fields.
    ComPtr<ICertificate> standardCertificate(const CertificateText& text);
    KeyPair generateKeyPair();

    // Writes a master pair with these keys to a file and names it in CORVANE_MASTERS.
    void installMasters(const KeyPair& ambrel, const KeyPair& corvane);

    static DWORD now();

    ComPtr<ISecurity> security_;
};

// Field access for tests.
void addText(IFields* fields, const WCHAR* name, const std::u16string& text);
void addNumber(IFields* fields, const WCHAR* name, ULONG number);
void addBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes);
void setText(IFields* fields, const WCHAR* name, const std::u16string& text);
void setNumber(IFields* fields, const WCHAR* name, ULONG number);
void setBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes);
std::u16string textOf(IFields* fields, const WCHAR* name);
ULONG numberOf(IFields* fields, const WCHAR* name);
std::vector<BYTE> bytesOf(IFields* fields, const WCHAR* name);

// The bytes of a list (or of one certificate of it) as GetData gives them.
std::vector<BYTE> listBytes(IEnumCertificate* list, ICertificate* only = nullptr);
HRESULT setListBytes(IEnumCertificate* list, std::vector<BYTE> bytes);

} // namespace corvane::services::testing
