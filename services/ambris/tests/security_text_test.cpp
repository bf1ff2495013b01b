// What SignText and VerifyText hash of a text: its own UTF-16 characters. A letter the ANSI code page lacks
// counts as itself, and a text the code page holds signs to the same bytes as it always did.
#include "security_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane::services::testing;

namespace {

Bytes golden(const char* name) {
    std::ifstream in(std::filesystem::path(CORVANE_GOLDEN_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SignedText : public SecurityObject {
protected:
    void SetUp() override { security = make(); }
    void TearDown() override {
        security.reset();
        SecurityObject::TearDown();
    }

    Bytes sign(std::u16string text, Bytes key) {
        BYTE* signature = nullptr;
        ULONG length = 0;
        EXPECT_EQ(security->SignText(nullptr, text.data(), key.data(), ULONG(key.size()), signCode.data(),
                                     ULONG(signCode.size()), &signature, &length),
                  S_OK);
        return signature ? takeTask(signature, length) : Bytes{};
    }
    HRESULT verify(std::u16string text, Bytes key, Bytes signature) {
        return security->VerifyText(text.data(), key.data(), ULONG(key.size()), signCode.data(),
                                    ULONG(signCode.size()), signature.data(), ULONG(signature.size()));
    }

    corvane::ComPtr<ISecurity> security;
    Bytes signCode = {'C', 'o', 'd', 'e', 0, 1, 2};
};

TEST_F(SignedText, TextsDifferingInOneCyrillicLetterDoNotVerifyEachOther) {
    const Bytes privateKey = golden("signer_private.blob"), publicKey = golden("signer_public.blob");
    const std::u16string first =
        u"\u0414\u043E\u0433\u043E\u0432\u043E\u0440 \u043D\u0430 100 \u0440\u0443\u0431.";
    std::u16string second = first;
    second[1] = u'\u0430';
    const Bytes firstSignature = sign(first, privateKey), secondSignature = sign(second, privateKey);
    EXPECT_NE(firstSignature, secondSignature);
    EXPECT_EQ(verify(first, publicKey, firstSignature), S_OK);
    EXPECT_EQ(verify(second, publicKey, secondSignature), S_OK);
    EXPECT_EQ(verify(first, publicKey, secondSignature), NTE_BAD_SIGNATURE);
    EXPECT_EQ(verify(second, publicKey, firstSignature), NTE_BAD_SIGNATURE);
}

// The signature below was made before texts were hashed as given, when they passed through the code page.
TEST_F(SignedText, ACodePageTextSignsToTheSameBytesAsBefore) {
    const std::u16string text =
        u"Gr\u00FC\u00DFe aus K\u00F6ln \u2013 \u201E\u0152uvre\u201C f\u00FCr 100 \u20AC "
        u"\u2026 \u2030 \u2122 \u0161 \u017E \u0178 \u0081 ?";
    const Bytes before = golden("cp1252_text_signature.bin");
    EXPECT_EQ(sign(text, golden("signer_private.blob")), before);
    EXPECT_EQ(verify(text, golden("signer_public.blob"), before), S_OK);
}

} // namespace
