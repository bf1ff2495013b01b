// Key pairs in CryptoAPI's blob layouts, read back by `openssl` and made by it.
#include "corvane/base/little_endian.h"
#include "crypto_fixture.h"
#include "openssl_tool.h"

using namespace corvane::crypto::testing;

namespace {

// The upper 16 bits of the flags ask for a key length: none in the first row, 512 and 1024 in the
// others. All three rows must still give 2048 bits, so the sizes below are the same for each.
TEST(CryptoKeyBlobs, GeneratedPairsAre2048BitsWhateverIsAskedAndOpensslReadsTheirBlobs) {
    struct Case {
        ALG_ID alg;
        DWORD flags;
        // The algorithm expected in the blob's header. AT_KEYEXCHANGE and AT_SIGNATURE name a
        // container's key slots, and the blob shows the matching CALG_ value instead.
        ALG_ID blobAlg;
    };
    const Case cases[] = {
        {AT_KEYEXCHANGE, CRYPT_EXPORTABLE | CRYPT_CREATE_SALT, CALG_RSA_KEYX},
        {AT_SIGNATURE, CRYPT_EXPORTABLE | (512u << 16), CALG_RSA_SIGN},
        {CALG_RSA_KEYX, CRYPT_EXPORTABLE | (1024u << 16), CALG_RSA_KEYX},
    };
    for (const auto& c : cases) {
        TemporaryProvider prov;
        HCRYPTKEY key = 0;
        ASSERT_TRUE(CryptGenKey(prov.get(), c.alg, c.flags, &key));
        const auto pub = exportKey(key, 0, PUBLICKEYBLOB);
        const auto priv = exportKey(key, 0, PRIVATEKEYBLOB);
        // An 8-byte BLOBHEADER and a 12-byte RSAPUBKEY (magic, bit length, public exponent) make
        // the 20; the modulus of 2048 bits takes 256 bytes, 276 in all.
        ASSERT_EQ(pub.size(), 20u + 256);
        // After the same 20 bytes come the modulus and the private exponent at 256 bytes each, and
        // the two primes, two CRT exponents and the coefficient at 128 each: 20 + 512 + 640 =
        // 1172.
        ASSERT_EQ(priv.size(), 20u + 256 * 2 + 128 * 5);
        // Blob type, version 2 and two reserved zero bytes; the algorithm follows at offset 4.
        EXPECT_EQ(std::vector<BYTE>(pub.begin(), pub.begin() + 4),
                  (std::vector<BYTE>{PUBLICKEYBLOB, 2, 0, 0}));
        EXPECT_EQ(corvane::loadDword(pub.data() + 4), c.blobAlg);
        EXPECT_EQ(corvane::loadDword(pub.data() + 8), 0x31415352u); // "RSA1"
        EXPECT_EQ(corvane::loadDword(pub.data() + 12), 2048u);
        EXPECT_EQ(corvane::loadDword(priv.data() + 8), 0x32415352u); // "RSA2"
        // Bytes 12 to 275 hold the bit length, the public exponent and the modulus, which both
        // blobs share. The first 12 bytes are left out because the type and the magic differ.
        EXPECT_EQ(std::vector<BYTE>(pub.begin() + 12, pub.end()),
                  std::vector<BYTE>(priv.begin() + 12, priv.begin() + 276));

        writeFile(tempFile("priv.blob"), priv);
        writeFile(tempFile("pub.blob"), pub);
        // The check recomputes how the primes and exponents relate, so it catches fields in the
        // wrong place or byte order that the size checks above let through.
        EXPECT_NE(runOpenssl({"rsa", "-inform", "MSBLOB", "-in", tempFile("priv.blob"), "-check", "-noout"})
                      .find("RSA key ok"),
                  std::string::npos);
        // Comparing the moduli as openssl prints them shows that it reads both blobs as halves of
        // one pair.
        const auto modulusOfPrivate =
            runOpenssl({"rsa", "-inform", "MSBLOB", "-in", tempFile("priv.blob"), "-modulus", "-noout"});
        const auto modulusOfPublic = runOpenssl(
            {"rsa", "-pubin", "-inform", "MSBLOB", "-in", tempFile("pub.blob"), "-modulus", "-noout"});
        EXPECT_EQ(modulusOfPrivate, modulusOfPublic);
        CryptDestroyKey(key);
    }
}

// These lengths have to come from outside, since the provider's own pairs are 2048 bits. Fields
// scale with the length: a private blob of 1536 bits has 20 + 2 * 192 + 5 * 96 = 884 bytes.
// Comparing whole blobs also shows that import keeps each number as given and does not derive it
// anew.
TEST(CryptoKeyBlobs, KeysOfOtherLengthsMadeByOpensslImportAndExportUnchanged) {
    for (const char* bits : {"1024", "1536", "3072"}) {
        runOpenssl({"genrsa", "-out", tempFile("k.pem"), bits});
        runOpenssl({"rsa", "-in", tempFile("k.pem"), "-outform", "MSBLOB", "-out", tempFile("k.blob")});
        runOpenssl(
            {"rsa", "-in", tempFile("k.pem"), "-pubout", "-outform", "MSBLOB", "-out", tempFile("kp.blob")});
        const auto priv = readFile(tempFile("k.blob"));
        const auto pub = readFile(tempFile("kp.blob"));
        TemporaryProvider prov;
        // The flag is needed for the private export on the next line; the public import further
        // down does without it.
        const HCRYPTKEY privateKey = importKey(prov.get(), priv, 0, CRYPT_EXPORTABLE);
        EXPECT_EQ(exportKey(privateKey, 0, PRIVATEKEYBLOB), priv) << bits;
        EXPECT_EQ(exportKey(privateKey, 0, PUBLICKEYBLOB), pub) << bits;
        const HCRYPTKEY publicKey = importKey(prov.get(), pub);
        EXPECT_EQ(exportKey(publicKey, 0, PUBLICKEYBLOB), pub) << bits;
        CryptDestroyKey(privateKey);
        CryptDestroyKey(publicKey);
    }
}

TEST(CryptoKeyBlobs, PrivateHalfLeavesOnlyAnExportableKey) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_SIGNATURE, 0, &key));
    DWORD size = 0;
    // The refusal comes at the size query already, before any buffer is involved. The public half
    // of the same key stays available, as the last check of this block shows.
    EXPECT_FALSE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEY_STATE));
    EXPECT_TRUE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size));

    // An imported pair keeps the exportable flag of its import.
    HCRYPTKEY exportable = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &exportable));
    const auto priv = exportKey(exportable, 0, PRIVATEKEYBLOB);
    // The blob has no field for the exportable flag, so importing with flags 0 locks the pair
    // although the key it came from could be exported.
    const HCRYPTKEY locked = importKey(prov.get(), priv, 0, 0);
    EXPECT_FALSE(CryptExportKey(locked, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEY_STATE));
    for (auto k : {key, exportable, locked})
        CryptDestroyKey(k);
}

// A key imported while the same key lives elsewhere in the process serves both containers; a public blob of
// that key never brings its private half along.
TEST(CryptoKeyBlobs, APublicBlobNeverBringsThePrivateHalfOfAKeyHeldElsewhere) {
    // Three containers keep the cases apart: `owner` generates the pair, `again` receives its
    // private blob, and `publicOnly` receives nothing but the public one.
    TemporaryProvider owner, again, publicOnly;
    HCRYPTKEY pair = 0;
    ASSERT_TRUE(CryptGenKey(owner.get(), AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &pair));
    const auto priv = exportKey(pair, 0, PRIVATEKEYBLOB);
    const auto pub = exportKey(pair, 0, PUBLICKEYBLOB);
    // This imports the pair into the container that already holds it, which must succeed like the
    // import into a fresh one.
    const HCRYPTKEY first = importKey(owner.get(), priv, 0, CRYPT_EXPORTABLE);
    const HCRYPTKEY second = importKey(again.get(), priv, 0, CRYPT_EXPORTABLE);
    EXPECT_EQ(exportKey(second, 0, PRIVATEKEYBLOB), priv);

    // CRYPT_EXPORTABLE is passed on purpose: a missing flag then cannot be the reason why the
    // private export below is refused.
    const HCRYPTKEY onlyPublic = importKey(publicOnly.get(), pub, 0, CRYPT_EXPORTABLE);
    EXPECT_EQ(exportKey(onlyPublic, 0, PUBLICKEYBLOB), pub);
    DWORD size = 0;
    EXPECT_FALSE(CryptExportKey(onlyPublic, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    HCRYPTKEY held = 0;
    // Importing a public key must not fill the container's exchange slot, so asking for the user
    // key fails here.
    EXPECT_FALSE(CryptGetUserKey(publicOnly.get(), AT_KEYEXCHANGE, &held));
    for (HCRYPTKEY key : {pair, first, second, onlyPublic})
        CryptDestroyKey(key);
}

TEST(CryptoKeyBlobs, ExportSizeQueryAndShortBuffer) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_KEYEXCHANGE, 0, &key));
    DWORD size = 0;
    ASSERT_TRUE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size));
    EXPECT_EQ(size, 276u);
    std::vector<BYTE> small(100);
    // The size goes in as the buffer's capacity, 100, and comes back as the length needed, 276. A
    // caller can therefore enlarge the buffer and retry without a separate size query.
    size = DWORD(small.size());
    EXPECT_FALSE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, small.data(), &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(size, 276u);
    CryptDestroyKey(key);
}

// Every row starts from a valid blob and spoils one property of it, so the expected code can be
// tied to that property. The offsets used are 0 for the type, 1 for the version, 4 to 7 for the
// algorithm, 8 to 11 for the magic and 12 to 15 for the bit length.
TEST(CryptoKeyBlobs, MalformedBlobsAreRefusedWithTheirCodes) {
    TemporaryProvider prov;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov.get(), AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &key));
    const auto pub = exportKey(key, 0, PUBLICKEYBLOB);
    const auto priv = exportKey(key, 0, PRIVATEKEYBLOB);
    // Both helpers take the blob by value, so `pub` and `priv` stay intact for later rows and
    // edits can be nested.
    const auto edited = [](std::vector<BYTE> blob, size_t at, BYTE value) {
        blob[at] = value;
        return blob;
    };
    const auto cut = [](std::vector<BYTE> blob, size_t size) {
        blob.resize(size);
        return blob;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> blob;
        HRESULT expected;
    };
    // Numbers are little-endian. The length 2048 is 0x0800, stored as 00 08 00 00, so clearing
    // bytes 12 and 13 gives zero, while 1 in byte 14 and 0 in byte 13 give 0x10000, or 65536 bits.
    // Byte 11 is the last character of the magic and turns "RSA1" into "RSA2". Byte 5 is the A4 of
    // CALG_RSA_KEYX (0xA400). The 8 bytes of "header only" are the BLOBHEADER with no RSAPUBKEY
    // after it.
    const Case cases[] = {
        {"one byte", cut(pub, 1), NTE_BAD_DATA},
        {"header only", cut(pub, 8), NTE_BAD_DATA},
        {"public modulus short by one", cut(pub, pub.size() - 1), NTE_BAD_DATA},
        {"private exponent short by one", cut(priv, priv.size() - 1), NTE_BAD_DATA},
        {"version 3", edited(pub, 1, 3), NTE_BAD_VER},
        {"unknown blob type", edited(pub, 0, 0x42), NTE_BAD_TYPE},
        {"public blob with private magic", edited(pub, 11, '2'), NTE_BAD_DATA},
        {"bit length zero", edited(edited(pub, 12, 0), 13, 0), NTE_BAD_DATA},
        {"bit length past the largest", edited(edited(pub, 14, 0x01), 13, 0x00), NTE_BAD_DATA},
        {"key algorithm not RSA", edited(pub, 5, 0x66), NTE_BAD_ALGID},
    };
    // The checks do not stop the loop, so one wrong code still lets the other rows run; `what`
    // tells them apart in the output.
    for (const auto& c : cases) {
        HCRYPTKEY imported = 0;
        EXPECT_FALSE(CryptImportKey(prov.get(), c.blob.data(), DWORD(c.blob.size()), 0, 0, &imported))
            << c.what;
        EXPECT_EQ(GetLastError(), DWORD(c.expected)) << c.what;
    }
    CryptDestroyKey(key);
}

} // namespace
