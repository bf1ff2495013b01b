// The Security object keeps the last private and public key it imported for signing and verifying: a kept
// key is always the one whose blob the call gives, whatever was imported, generated or signed between. A key
// kept for a password is named by no part of that password.
#include "corvane/services/results.h"
#include "process_memory.h"
#include "security_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace corvane::services::testing;

namespace {

struct KeyPair {
    Bytes privateKey, publicKey;
};

class KeptSigningKeys : public SecurityObject {
protected:
    void SetUp() override {
        security = make();
        first = generate();
        second = generate();
    }
    void TearDown() override {
        security.reset();
        SecurityObject::TearDown();
    }

    KeyPair generate() {
        BYTE *priv = nullptr, *pub = nullptr;
        ULONG privLength = 0, pubLength = 0;
        EXPECT_EQ(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength), S_OK);
        return {takeTask(priv, privLength), takeTask(pub, pubLength)};
    }
    Bytes sign(const Bytes& key, const char16_t* password = nullptr) {
        std::u16string pass = password ? password : u"";
        std::u16string text = u"Kept keys";
        Bytes keyCopy = key;
        BYTE* signature = nullptr;
        ULONG length = 0;
        EXPECT_EQ(security->SignText(password ? pass.data() : nullptr, text.data(), keyCopy.data(),
                                     ULONG(keyCopy.size()), code, sizeof code, &signature, &length),
                  S_OK);
        return signature ? takeTask(signature, length) : Bytes{};
    }
    HRESULT verify(const Bytes& publicKey, Bytes signature) {
        std::u16string text = u"Kept keys";
        Bytes keyCopy = publicKey;
        return security->VerifyText(text.data(), keyCopy.data(), ULONG(keyCopy.size()), code, sizeof code,
                                    signature.data(), ULONG(signature.size()));
    }

    corvane::ComPtr<ISecurity> security;
    KeyPair first, second;
    BYTE code[4] = {9, 8, 7, 6};
};

TEST_F(KeptSigningKeys, EachCallSignsAndVerifiesWithTheKeyItGives) {
    const Bytes firstSignature = sign(first.privateKey);
    const Bytes secondSignature = sign(second.privateKey);
    EXPECT_NE(firstSignature, secondSignature);
    EXPECT_EQ(sign(first.privateKey), firstSignature);
    // A pair generated meanwhile replaces the container's signature pair, not the key a call gives.
    generate();
    EXPECT_EQ(sign(first.privateKey), firstSignature);
    EXPECT_EQ(sign(second.privateKey), secondSignature);

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(verify(first.publicKey, firstSignature), S_OK);
        EXPECT_EQ(verify(first.publicKey, secondSignature), NTE_BAD_SIGNATURE);
        EXPECT_EQ(verify(second.publicKey, secondSignature), S_OK);
        EXPECT_EQ(verify(second.publicKey, firstSignature), NTE_BAD_SIGNATURE);
    }

    // A key stored under a password signs as the plain key it deciphers to.
    ASSERT_EQ(security->CreateData(ALL_SECURITY_DATA), S_OK);
    const Bytes stored = cipher(security.get(), true, {first.privateKey}, u"s3cret").at(0);
    EXPECT_EQ(sign(stored, u"s3cret"), firstSignature);
}

// Calls on eight threads alternate between two keys, so the kept keys are replaced while other calls use
// them: every signature is the one made alone, and every check holds.
TEST_F(KeptSigningKeys, EightThreadsAlternatingTwoKeys) {
    const KeyPair* pairs[] = {&first, &second};
    const Bytes expected[] = {sign(first.privateKey), sign(second.privateKey)};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const size_t which = size_t(t + i) % 2;
                if (sign(pairs[which]->privateKey) != expected[which] ||
                    verify(pairs[which]->publicKey, expected[which]) != S_OK)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

// While the object lives, its key derived from a password stays kept; no part of that password's bytes
// stays with it. The password is made here in UTF-16 only, so any single-byte copy of it in memory is one
// the object made.
TEST_F(SecurityObject, AKeyKeptForAPasswordHoldsNoPartOfIt) {
    const auto keys = withKeys();
    ISecurity* security = keys.first.get();
    std::mt19937 random(std::random_device{}());
    std::u16string password;
    for (int i = 0; i < 24; ++i)
        password += char16_t(u'a' + random() % 26);
    const Bytes plain(64, 'k');
    const std::vector<Bytes> enciphered = cipher(security, true, {plain}, password.c_str());
    ASSERT_EQ(cipher(security, false, enciphered, password.c_str()), std::vector<Bytes>{plain});
    const std::u16string_view whole = password;
    const struct {
        const char* what;
        std::u16string_view part;
    } parts[] = {{"the password", whole},
                 {"its first half", whole.substr(0, 12)},
                 {"its second half", whole.substr(12)}};
    for (const auto& [what, part] : parts)
        EXPECT_FALSE(MemoryHoldsBytesOf(part)) << what;
}

} // namespace
