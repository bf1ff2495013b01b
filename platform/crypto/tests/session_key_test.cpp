// RC4 session keys: their SIMPLEBLOB, their key stream and password-derived keys, each checked against
// `openssl` (pkeyutl to unwrap, enc -rc4 from the legacy provider, kdf PBKDF2).
#include "corvane/crypto/password_key.h"
#include "crypto_fixture.h"
#include "openssl_tool.h"

using namespace corvane::crypto::testing;

namespace {

// The cipher expects 16 key bytes and openssl pads a shorter -K with zeros, so a secret of 5 bytes
// runs with 11 zero bytes after it. RC4 sits in the legacy provider, and naming that one stops the
// default provider from loading by itself, hence both.
std::vector<BYTE> opensslRc4(const std::vector<BYTE>& secret, const std::vector<BYTE>& plain) {
    writeFile(tempFile("plain.bin"), plain);
    runOpenssl({"enc", "-rc4", "-K", hex(secret), "-provider", "legacy", "-provider", "default", "-in",
                tempFile("plain.bin"), "-out", tempFile("cipher.bin")});
    return readFile(tempFile("cipher.bin"));
}

// RC4 keeps the length, so the data's size is also a sufficient buffer size. With `final` FALSE
// the key stream stays where this call ends; TRUE sets it back to the start for the next call.
std::vector<BYTE> encrypt(HCRYPTKEY key, std::vector<BYTE> data, BOOL final = FALSE) {
    DWORD length = DWORD(data.size());
    EXPECT_TRUE(CryptEncrypt(key, 0, final, 0, data.data(), &length, length));
    return data;
}

// Moves the key's stream just as encrypt does, so calls to the two on one handle affect each
// other's position.
std::vector<BYTE> decrypt(HCRYPTKEY key, std::vector<BYTE> data, BOOL final = FALSE) {
    DWORD length = DWORD(data.size());
    EXPECT_TRUE(CryptDecrypt(key, 0, final, 0, data.data(), &length));
    return data;
}

// An exchange pair in `prov`, and its public half as a PEM file for openssl.
HCRYPTKEY exchangePair(HCRYPTPROV prov) {
    HCRYPTKEY pair = 0;
    EXPECT_TRUE(CryptGenKey(prov, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &pair));
    // The PEM file is made from the private blob and holds the whole pair, so it serves both for
    // wrapping in opensslSimpleBlob and for unwrapping in the tests. The pair must be exportable
    // for this.
    writeFile(tempFile("priv.blob"), exportKey(pair, 0, PRIVATEKEYBLOB));
    runOpenssl({"rsa", "-inform", "MSBLOB", "-in", tempFile("priv.blob"), "-out", tempFile("priv.pem")});
    return pair;
}

// A SIMPLEBLOB of `secret` made by openssl for the pair written by exchangePair.
std::vector<BYTE> opensslSimpleBlob(const std::vector<BYTE>& secret) {
    writeFile(tempFile("secret.bin"), secret);
    // For an RSA key pkeyutl pads with PKCS #1 v1.5 by default, the padding a SIMPLEBLOB uses.
    runOpenssl({"pkeyutl", "-encrypt", "-inkey", tempFile("priv.pem"), "-in", tempFile("secret.bin"), "-out",
                tempFile("wrapped.bin")});
    // The header in little-endian order: type, version 2, two reserved bytes, then 0x6801
    // (CALG_RC4) for the wrapped key and 0xA400 (CALG_RSA_KEYX) for the algorithm that wraps it.
    std::vector<BYTE> blob = {SIMPLEBLOB, 2, 0, 0, 0x01, 0x68, 0, 0, 0x00, 0xA4, 0, 0};
    // The RSA result comes from openssl with its highest byte first, and the blob wants the lowest
    // first.
    const auto wrapped = reversed(readFile(tempFile("wrapped.bin")));
    blob.insert(blob.end(), wrapped.begin(), wrapped.end());
    return blob;
}

TEST(CryptoSessionKeys, SimpleBlobUnwrapsInOpensslAndTheStreamIsRc4) {
    TemporaryProvider prov;
    const HCRYPTKEY pair = exchangePair(prov.get());
    HCRYPTKEY session = 0;
    // The call asks for 40 bits and a salt; the unwrapped secret below must have 16 bytes all the
    // same.
    ASSERT_TRUE(
        CryptGenKey(prov.get(), CALG_RC4, CRYPT_EXPORTABLE | CRYPT_CREATE_SALT | (40u << 16), &session));
    const auto blob = exportKey(session, pair, SIMPLEBLOB);
    // 12 header bytes and one RSA block as long as the 2048-bit modulus of the pair.
    ASSERT_EQ(blob.size(), 12u + 256);
    EXPECT_EQ(std::vector<BYTE>(blob.begin(), blob.begin() + 12),
              (std::vector<BYTE>{SIMPLEBLOB, 2, 0, 0, 0x01, 0x68, 0, 0, 0x00, 0xA4, 0, 0}));

    // The way back from opensslSimpleBlob: drop the 12 header bytes, reverse the rest and let
    // openssl unwrap it with the private key.
    writeFile(tempFile("wrapped.bin"), reversed(std::vector<BYTE>(blob.begin() + 12, blob.end())));
    runOpenssl({"pkeyutl", "-decrypt", "-inkey", tempFile("priv.pem"), "-in", tempFile("wrapped.bin"), "-out",
                tempFile("secret.bin")});
    const auto secret = readFile(tempFile("secret.bin"));
    ASSERT_EQ(secret.size(), 16u) << "128-bit whatever length is asked";

    const std::vector<BYTE> plain = {'s', 'o', 'm', 'e', ' ', 'p', 'l', 'a',
                                     'i', 'n', ' ', 'b', 'y', 't', 'e', 's'};
    const auto expected = opensslRc4(secret, plain);
    // Two calls continue one key stream; the stream restarts after a final call.
    const auto first = encrypt(session, {plain.begin(), plain.begin() + 5});
    const auto second = encrypt(session, {plain.begin() + 5, plain.end()}, TRUE);
    auto joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(joined, expected);
    // The calls above used 5 and 11 bytes, the second one final. Getting the full 16-byte result
    // again from one call shows that the stream went back to its start.
    EXPECT_EQ(encrypt(session, plain, TRUE), expected);
    CryptDestroyKey(session);
    CryptDestroyKey(pair);
}

TEST(CryptoSessionKeys, ForeignSimpleBlobUnwrapsWithTheContainersExchangePair) {
    TemporaryProvider prov;
    const HCRYPTKEY pair = exchangePair(prov.get());
    const std::vector<BYTE> secret = {1, 2, 3, 4, 5}; // a 40-bit key runs with 11 zero bytes after it
    const auto blob = opensslSimpleBlob(secret);

    // A second container holding the same pair unwraps with no key named.
    TemporaryProvider other;
    // Destroying the handle does not remove the pair from the container. The pair left there is
    // what the next import finds.
    CryptDestroyKey(importKey(other.get(), exportKey(pair, 0, PRIVATEKEYBLOB)));
    // No wrapping key is passed, so the provider has to take the container's own exchange pair.
    const HCRYPTKEY session = importKey(other.get(), blob);
    // 300 bytes are more than the 256 entries of RC4's state, so the comparison also covers the
    // stream after its index has wrapped round.
    const std::vector<BYTE> plain(300, 0x5A);
    EXPECT_EQ(encrypt(session, plain), opensslRc4(secret, plain));
    CryptDestroyKey(session);

    // A container without an exchange pair cannot.
    TemporaryProvider empty;
    HCRYPTKEY none = 0;
    EXPECT_FALSE(CryptImportKey(empty.get(), blob.data(), DWORD(blob.size()), 0, 0, &none));
    EXPECT_EQ(GetLastError(), DWORD(NTE_NO_KEY));
    // Nor does a SIMPLEBLOB export without a wrapping key.
    HCRYPTKEY fresh = 0;
    // `prov` does hold an exchange pair, yet export does not fall back on it as import does: the
    // wrapping key must be named, even for the size query.
    ASSERT_TRUE(CryptGenKey(prov.get(), CALG_RC4, CRYPT_EXPORTABLE, &fresh));
    DWORD size = 0;
    EXPECT_FALSE(CryptExportKey(fresh, 0, SIMPLEBLOB, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(NTE_NO_KEY));
    CryptDestroyKey(fresh);
    CryptDestroyKey(pair);
}

TEST(CryptoSessionKeys, EncipheringAndDecipheringRunTheSameStream) {
    TemporaryProvider prov;
    HCRYPTKEY session = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), CALG_RC4, 0, &session));
    const std::vector<BYTE> a(37, 1), b(1000, 2);
    const auto cipherA = encrypt(session, a);
    // The final flag rewinds the stream, and deciphering can begin at 0. `a` covers positions 0 to
    // 36 and `b` 37 to 1036, so the two buffers must be deciphered in the same order. The final
    // call on `cipherB` rewinds once more, which is why deciphering it alone then fails to give
    // `b`.
    const auto cipherB = encrypt(session, b, TRUE);
    EXPECT_EQ(decrypt(session, cipherA), a);
    EXPECT_EQ(decrypt(session, cipherB, TRUE), b);
    // Deciphering the second buffer alone starts the stream where the first began.
    EXPECT_NE(decrypt(session, cipherB, TRUE), b);
    CryptDestroyKey(session);
}

TEST(CryptoSessionKeys, DuplicateRunsAStreamOfItsOwnFromWhereTheOriginalStood) {
    TemporaryProvider prov;
    HCRYPTKEY session = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), CALG_RC4, 0, &session));
    const std::vector<BYTE> a(37, 1), b(1000, 2);
    // The result is not needed; the call moves the stream to position 37, so that a copy starting
    // at 0 would be noticed.
    encrypt(session, a);
    HCRYPTKEY copy = 0;
    ASSERT_TRUE(CryptDuplicateKey(session, nullptr, 0, &copy));
    const auto fromCopy = encrypt(copy, b);
    // Both handles encipher `b` from position 37, one after the other, and must agree. The copy
    // then stands at 1037, so its next run over the same bytes gives something else.
    EXPECT_EQ(encrypt(session, b), fromCopy) << "running the copy left the original where it stood";
    EXPECT_NE(encrypt(copy, b), fromCopy);

    // A key pair's copy is the same pair.
    HCRYPTKEY pair = 0, pairCopy = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, CRYPT_EXPORTABLE, &pair));
    ASSERT_TRUE(CryptDuplicateKey(pair, nullptr, 0, &pairCopy));
    EXPECT_EQ(exportKey(pairCopy, 0, PRIVATEKEYBLOB), exportKey(pair, 0, PRIVATEKEYBLOB));

    // Each refused call has one thing wrong, and each gets its own code: a reserved pointer that
    // is not null, a flag that is not zero, and a number that is no key handle.
    DWORD reserved = 0;
    HCRYPTKEY none = 0;
    EXPECT_FALSE(CryptDuplicateKey(session, &reserved, 0, &none));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(CryptDuplicateKey(session, nullptr, 1, &none));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_FLAGS));
    EXPECT_FALSE(CryptDuplicateKey(0x7777, nullptr, 0, &none));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEY));
    for (auto k : {session, copy, pair, pairCopy})
        CryptDestroyKey(k);
}

// The expected key is computed apart from the provider: PBKDF2 with SHA-256 over the 16 secret
// bytes followed by the 5 password bytes, 21 in all, with a 3-byte salt and 16 bytes of output.
TEST(CryptoSessionKeys, PasswordKeyIsPbkdf2OfSecretAndPasswordWithTheFormatsCount) {
    TemporaryProvider prov;
    const HCRYPTKEY pair = exchangePair(prov.get());
    const std::vector<BYTE> secret = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                      0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    // The session key is imported, not generated, because the test has to know the secret to
    // repeat the derivation in openssl.
    const HCRYPTKEY session = importKey(prov.get(), opensslSimpleBlob(secret));
    const std::vector<BYTE> salt = {0xAA, 0xBB, 0xCC};
    // Enciphering zeros yields the bare key stream, so comparing the results compares the keys.
    const std::vector<BYTE> plain(64, 0);

    HCRYPTKEY derived = 0;
    ASSERT_TRUE(corvane::crypto::derivePasswordKey(session, "p\xC3\xA4ss", salt, &derived));
    auto passwordInput = secret;
    // The password counts as UTF-8 bytes: its second character takes the two bytes C3 A4.
    for (BYTE b : std::vector<BYTE>{'p', 0xC3, 0xA4, 's', 's'})
        passwordInput.push_back(b);
    // The tool prints the key as hex text, which fromHex turns into bytes. The iteration count
    // comes from the same constant as the library's, so a change there does not need one here.
    const auto expectedKey =
        fromHex(runOpenssl({"kdf", "-keylen", "16", "-kdfopt", "digest:SHA256", "-kdfopt",
                            "hexpass:" + hex(passwordInput), "-kdfopt", "hexsalt:" + hex(salt), "-kdfopt",
                            "iter:" + std::to_string(corvane::crypto::kPasswordIterations), "PBKDF2"}));
    EXPECT_EQ(encrypt(derived, plain), opensslRc4(expectedKey, plain));

    // Session key and salt are the same as before, so the differing stream can come from the
    // password alone.
    HCRYPTKEY otherPassword = 0;
    ASSERT_TRUE(corvane::crypto::derivePasswordKey(session, "pass", salt, &otherPassword));
    EXPECT_NE(encrypt(otherPassword, plain), opensslRc4(expectedKey, plain));
    for (auto k : {derived, otherPassword, session, pair})
        CryptDestroyKey(k);
}

} // namespace
