// Hash objects, and signatures checked against `openssl` both ways. The signed bytes are the hashed data
// followed by the description's UTF-16LE characters (no terminator); the signature is PKCS#1 v1.5 with
// SHA-1, stored little-endian.
#include "corvane/crypto/key_signing.h"
#include "crypto_fixture.h"
#include "openssl_tool.h"

#include <cstring>

using namespace corvane::crypto::testing;

namespace {

// The length comes from strlen, so the terminator is left out: "abc" gives three bytes, the same
// three that openssl gets to see.
std::vector<BYTE> bytesOf(const char* text) {
    return {text, text + std::strlen(text)};
}

// Signs in two calls on one hash object: the first, with a null buffer, only asks for the size,
// and the second fills a buffer of that size. Both name the same key and description. The checks
// are EXPECTs because a function that returns a value cannot use ASSERT, so a failure is recorded
// and the helper still returns.
std::vector<BYTE> sign(HCRYPTPROV prov, DWORD keySpec, const std::vector<BYTE>& data, LPCSTR description) {
    HCRYPTHASH hash = 0;
    EXPECT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, data.data(), DWORD(data.size()), 0));
    DWORD size = 0;
    EXPECT_TRUE(VantrelHashA(hash, keySpec, description, 0, nullptr, &size));
    std::vector<BYTE> signature(size);
    // `size` goes in as the room in the buffer, so it must still hold the answer of the first
    // call.
    EXPECT_TRUE(VantrelHashA(hash, keySpec, description, 0, signature.data(), &size))
        << std::hex << GetLastError();
    CryptDestroyHash(hash);
    return signature;
}

// Hashes `data` afresh for each check and hands the result back unjudged, since callers expect
// failures too. They read GetLastError after the return, so nothing placed after the verification
// may change the last error.
BOOL verify(HCRYPTPROV prov, HCRYPTKEY key, const std::vector<BYTE>& data, const std::vector<BYTE>& signature,
            LPCSTR description) {
    HCRYPTHASH hash = 0;
    EXPECT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, data.data(), DWORD(data.size()), 0));
    const BOOL holds =
        CryptVerifySignatureA(hash, signature.data(), DWORD(signature.size()), key, description, 0);
    CryptDestroyHash(hash);
    return holds;
}

// The public half of `key` as "pub.blob" and "pub.pem" in the temp folder.
void writePublicKey(HCRYPTKEY key) {
    // The file names are fixed, so a second call replaces the first key and opensslVerifies goes
    // by the key written last.
    writeFile(tempFile("pub.blob"), exportKey(key, 0, PUBLICKEYBLOB));
    runOpenssl(
        {"rsa", "-pubin", "-inform", "MSBLOB", "-in", tempFile("pub.blob"), "-out", tempFile("pub.pem")});
}

// Whether openssl takes `signature` over `data` followed by `description`'s UTF-16LE characters, by the key
// of writePublicKey.
bool opensslVerifies(const std::vector<BYTE>& data, std::u16string_view description,
                     const std::vector<BYTE>& signature) {
    auto signedBytes = data;
    // Each UTF-16 unit goes in low byte first: U+00E9 becomes E9 00. A character outside the basic
    // plane is two units, so U+1F58B (D83D DD8B) becomes 3D D8 8B DD.
    for (const char16_t c : description) {
        signedBytes.push_back(BYTE(c));
        signedBytes.push_back(BYTE(c >> 8));
    }
    writeFile(tempFile("signed.bin"), signedBytes);
    // openssl reads the signature as a big-endian number, so the little-endian bytes are turned
    // round.
    writeFile(tempFile("sig.bin"), reversed(signature));
    return runOpenssl({"dgst", "-sha1", "-verify", tempFile("pub.pem"), "-signature", tempFile("sig.bin"),
                       tempFile("signed.bin")})
               .find("Verified OK") != std::string::npos;
}

TEST(CryptoHashes, DataInPiecesAndNoDataAfterSigning) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, 0, &key));
    writePublicKey(key);
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_SHA1, 0, 0, &hash));
    const BYTE abc[] = {'a', 'b', 'c'};
    // One byte and then two must hash like "abc" in one piece, which is what openssl is given
    // below.
    ASSERT_TRUE(CryptHashData(hash, abc, 1, 0));
    ASSERT_TRUE(CryptHashData(hash, abc + 1, 2, 0));
    DWORD size = 0;
    ASSERT_TRUE(VantrelHashA(hash, AT_SIGNATURE, "", 0, nullptr, &size));
    std::vector<BYTE> signature(size);
    ASSERT_TRUE(VantrelHashA(hash, AT_SIGNATURE, "", 0, signature.data(), &size));
    EXPECT_TRUE(opensslVerifies(bytesOf("abc"), u"", signature));
    // Signing has finished the hash, so it takes no more data.
    EXPECT_FALSE(CryptHashData(hash, abc, 1, 0));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_HASH_STATE));
    CryptDestroyHash(hash);
    CryptDestroyKey(key);

    // RC4 is a cipher, so no hash object can be made for it.
    EXPECT_FALSE(CryptCreateHash(prov.get(), CALG_RC4, 0, 0, &hash));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_ALGID));
}

TEST(CryptoSignatures, OpensslVerifiesOurSignatureOverDataAndDescription) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, CRYPT_EXPORTABLE, &key));
    writePublicKey(key);

    const auto data = bytesOf("sign code bytes");
    const char* description = "Caf\xE9 text"; // ANSI: 0xE9 is U+00E9
    const auto signature = sign(prov.get(), AT_SIGNATURE, data, description);
    // 256 bytes is a 2048-bit modulus. The flags of CryptGenKey name no length, so this is the
    // provider's default.
    ASSERT_EQ(signature.size(), 256u);
    EXPECT_TRUE(opensslVerifies(data, u"Caf\u00E9 text", signature));

    EXPECT_TRUE(verify(prov.get(), key, data, signature, description));
    // The description is part of the signed bytes, so another text fails, and so does leaving it
    // out.
    EXPECT_FALSE(verify(prov.get(), key, data, signature, "Cafe text"));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_SIGNATURE));
    EXPECT_FALSE(verify(prov.get(), key, data, signature, nullptr));
    CryptDestroyKey(key);
}

// A wide description is hashed as the characters given, whatever the code page holds: a Cyrillic letter,
// a character outside the basic plane and a lone surrogate each count as themselves. Signing with a key
// handle uses that key, not the pair the container came to hold afterwards.
TEST(CryptoSignatures, KeyHandleSignsWithTheWideDescriptionAsGiven) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, CRYPT_EXPORTABLE, &key));
    writePublicKey(key);
    // A second signature pair in the same container. The public half of `key` is already in
    // "pub.pem", so a signature made with `later` would not pass the openssl check.
    HCRYPTKEY later = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, 0, &later));

    const auto data = bytesOf("sign code bytes");
    const std::u16string description = u"\u0414\u043E \U0001F58B \xD800 \u20AC";
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_SHA1, 0, 0, &hash));
    ASSERT_TRUE(CryptHashData(hash, data.data(), DWORD(data.size()), 0));
    DWORD size = 0;
    ASSERT_TRUE(corvane::crypto::signHashWithKey(hash, key, description.c_str(), nullptr, &size));
    std::vector<BYTE> signature(size);
    ASSERT_TRUE(corvane::crypto::signHashWithKey(hash, key, description.c_str(), signature.data(), &size));
    CryptDestroyHash(hash);
    EXPECT_TRUE(opensslVerifies(data, description, signature));

    // Checks the same signature through the wide call, with a new hash each time, so that only
    // `text` differs between calls.
    const auto verifyWide = [&](const std::u16string& text) {
        HCRYPTHASH check = 0;
        EXPECT_TRUE(CryptCreateHash(prov.get(), CALG_SHA1, 0, 0, &check));
        EXPECT_TRUE(CryptHashData(check, data.data(), DWORD(data.size()), 0));
        const BOOL holds =
            CryptVerifySignatureW(check, signature.data(), DWORD(signature.size()), key, text.c_str(), 0);
        CryptDestroyHash(check);
        return holds;
    };
    EXPECT_TRUE(verifyWide(description));
    auto otherLetter = description;
    // Puts U+0430 in place of U+043E. Through a code page without Cyrillic both could turn into
    // the same substitute character, and the changed text would then pass.
    otherLetter[1] = u'\u0430';
    EXPECT_FALSE(verifyWide(otherLetter));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_SIGNATURE));

    // A public key alone does not sign.
    const HCRYPTKEY publicOnly = importKey(prov.get(), readFile(tempFile("pub.blob")));
    ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_SHA1, 0, 0, &hash));
    // Already the size query fails, so a caller learns of the missing private key before it
    // provides a buffer.
    EXPECT_FALSE(corvane::crypto::signHashWithKey(hash, publicOnly, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(NTE_NO_KEY));
    CryptDestroyHash(hash);
    for (auto k : {key, later, publicOnly})
        CryptDestroyKey(k);
}

// The opposite direction: openssl makes the key and the signature, and only the public half is
// imported here. The signatures are 128, 256 and 384 bytes long, so nothing may rest on the
// provider's default length. The null description adds nothing to the signed bytes, which lets
// openssl sign the data file as it is.
TEST(CryptoSignatures, OpensslSignatureOfAnyKeyLengthVerifiesHere) {
    for (const char* bits : {"1024", "2048", "3072"}) {
        runOpenssl({"genrsa", "-out", tempFile("k.pem"), bits});
        runOpenssl(
            {"rsa", "-in", tempFile("k.pem"), "-pubout", "-outform", "MSBLOB", "-out", tempFile("kp.blob")});
        const auto data = bytesOf("the exact hashed bytes");
        writeFile(tempFile("data.bin"), data);
        runOpenssl(
            {"dgst", "-sha1", "-sign", tempFile("k.pem"), "-out", tempFile("sig.bin"), tempFile("data.bin")});
        const auto signature = reversed(readFile(tempFile("sig.bin")));

        TemporaryProvider prov;
        const HCRYPTKEY key = importKey(prov.get(), readFile(tempFile("kp.blob")));
        EXPECT_TRUE(verify(prov.get(), key, data, signature, nullptr)) << bits;
        auto broken = signature;
        // Flips the lowest bit of the least significant byte. The length stays right, so it is the
        // value that must be refused.
        broken[0] ^= 1;
        EXPECT_FALSE(verify(prov.get(), key, data, broken, nullptr)) << bits;
        EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_SIGNATURE));
        // A signature one byte short is reported as a bad signature too, not as a bad parameter.
        EXPECT_FALSE(verify(prov.get(), key, data, std::vector<BYTE>(signature.begin() + 1, signature.end()),
                            nullptr));
        EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_SIGNATURE));
        CryptDestroyKey(key);
    }
}

TEST(CryptoSignatures, SizeQueryLeavesTheHashOpenAndAMissingPairIsNoKey) {
    TemporaryProvider prov;
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_SHA1, 0, 0, &hash));
    DWORD size = 0;
    // The container holds no pair yet, so even asking for the size fails. The hash stays usable
    // for the steps below.
    EXPECT_FALSE(VantrelHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(NTE_NO_KEY));

    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_KEYEXCHANGE, 0, &key));
    ASSERT_TRUE(VantrelHashA(hash, AT_KEYEXCHANGE, "d", 0, nullptr, &size));
    EXPECT_EQ(size, 256u);
    const BYTE more[] = {1, 2, 3};
    // Succeeds only if the size query has not finished the hash.
    EXPECT_TRUE(CryptHashData(hash, more, 3, 0));
    std::vector<BYTE> signature(size);
    // A variable of its own, so that `size` still says 256 for the call that must succeed. Ten
    // bytes are too few, and that failure must leave the hash open as well.
    DWORD shortSize = 10;
    EXPECT_FALSE(VantrelHashA(hash, AT_KEYEXCHANGE, "d", 0, signature.data(), &shortSize));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
    EXPECT_TRUE(VantrelHashA(hash, AT_KEYEXCHANGE, "d", 0, signature.data(), &size));
    CryptDestroyHash(hash);
    // The signature must cover 1, 2, 3 and one "d". Had the size query or the failed call already
    // added the description to the hash, it would be in there more than once and this would fail.
    EXPECT_TRUE(verify(prov.get(), key, {1, 2, 3}, signature, "d"));
    CryptDestroyKey(key);
}

} // namespace
