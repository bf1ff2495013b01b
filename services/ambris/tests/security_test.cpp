// The Security object: its key record, enciphering with and without a password, signing checked against
// `openssl`, key pairs, random bytes and its container's life.
#include "corvane/base/registry.h"
#include "corvane/com/memory.h"
#include "corvane/crypto/cryptoapi.h"
#include "corvane/services/results.h"
#include "program.h"
#include "security_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// The same name gives the same path for the whole run, which lets one openssl step read what an
// earlier step or writeFile left there.
std::filesystem::path tempFile(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp ? tmp : "/tmp") / name;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // openssl is started on the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::filesystem::path& path) {
    // A file that cannot be opened yields no characters, so the result is empty and the check that
    // uses it fails.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CryptoAPI keeps RSA signatures with the lowest byte first and openssl with the highest first, so
// a signature is turned round whenever it passes from one to the other.
Bytes reversed(Bytes bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Runs the tool with the given arguments, the first being its subcommand, which is args[1] once
// the program name is put in front. A nonzero exit code is reported but does not stop the test, so
// callers still get the output to inspect.
std::string openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    const auto result = runProgram(args);
    EXPECT_EQ(result.exitCode, 0) << "openssl " << args[1];
    return result.output;
}

TEST_F(SecurityObject, KeyRecordRoundTripsAndCarriesTheKeysToAnotherObject) {
    auto [first, record] = withKeys();
    // 11 header bytes, then 2048-bit blobs: public 20+256, private 20+256*2+128*5, session 12+256.
    ASSERT_EQ(record.size(), 11u + 4 + 276 + 4 + 1172 + 4 + 268);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 11),
              (Bytes{0xFF, 0xFF, 1, 0, 5, 0, 'C', 'S', 'i', 'g', 'n'}));

    // The second object never calls CreateData; whatever keys it has came from the record, and
    // giving back the identical record shows that nothing was lost or reordered.
    auto second = restored(record);
    RAW_SIGNDATA again{};
    ASSERT_EQ(second->GetData(ALL_SECURITY_DATA, &again), S_OK);
    EXPECT_EQ(takeTask(again.lpData, again.dwSize), record);

    const Bytes plain = {'s', 'e', 'c', 'r', 'e', 't'};
    const auto enciphered = cipher(first.get(), true, {plain});
    ASSERT_EQ(enciphered.size(), 1u);
    EXPECT_NE(enciphered[0], plain);
    // The first object enciphered and the second deciphers, so the key in use travelled in the
    // record and is not tied to the first object's container.
    EXPECT_EQ(cipher(second.get(), false, enciphered), std::vector<Bytes>{plain});
}

TEST_F(SecurityObject, BuffersEncipheredTogetherDecipherTogether) {
    auto [security, record] = withKeys();
    const Bytes a(10, 'a'), b(20, 'b');
    const auto both = cipher(security.get(), true, {a, b});
    ASSERT_EQ(both.size(), 2u);
    // The cipher adds no padding: 10 bytes in, 10 bytes out.
    EXPECT_EQ(both[0].size(), 10u);
    EXPECT_EQ(cipher(security.get(), false, both), (std::vector<Bytes>{a, b}));
    // The buffers of one call form a single run of data. The second was enciphered after the 10
    // bytes of the first, so deciphering it alone, from the start of the run, does not give b
    // back.
    EXPECT_NE(cipher(security.get(), false, {both[1]}), std::vector<Bytes>{b});
}

TEST_F(SecurityObject, PasswordChangesTheCipherAndOnlyItDeciphers) {
    auto [security, record] = withKeys();
    const Bytes plain(40, 'p');
    const auto withA = cipher(security.get(), true, {plain}, u"password A");
    const auto withoutPassword = cipher(security.get(), true, {plain});
    EXPECT_NE(withA, withoutPassword);
    // cipher() expects S_OK here too: a wrong or absent password is not reported as an error, it
    // just yields other bytes. A caller has to recognise a bad password from the result.
    EXPECT_NE(cipher(security.get(), false, withA, u"password B"), std::vector<Bytes>{plain});
    EXPECT_NE(cipher(security.get(), false, withA), std::vector<Bytes>{plain});
    EXPECT_EQ(cipher(security.get(), false, withA, u"password A"), std::vector<Bytes>{plain});
    // A restored key set derives the same key; null and empty passwords both mean none.
    auto other = restored(record);
    EXPECT_EQ(cipher(other.get(), false, withA, u"password A"), std::vector<Bytes>{plain});
    EXPECT_EQ(cipher(other.get(), false, withoutPassword, u""), std::vector<Bytes>{plain});
}

TEST_F(SecurityObject, ArgumentsAndMissingKeysAnswerWithTheirCodes) {
    auto empty = make();
    // Plain variables, not bindings: the lambdas below capture them.
    auto keyed = withKeys();
    ComPtr<ISecurity>& security = keyed.first;
    Bytes& record = keyed.second;
    Bytes data(8, 1);
    BYTE* in[] = {data.data()};
    ULONG inLength[] = {8}, zeroLength[] = {0};
    BYTE* out[1] = {};
    ULONG outLength[1] = {};
    BYTE initKey[8] = {};
    RAW_SIGNDATA raw{};
    Bytes wrongClass = record;
    // Byte 6 is the first letter of the class name, after three 2-byte words, so the name reads
    // "XSign".
    wrongClass[6] = 'X';
    // One byte less leaves the header and the first two parts whole and cuts the session blob,
    // which is the last part.
    Bytes cut(record.begin(), record.end() - 1);
    RAW_SIGNDATA wrongClassData{ULONG(wrongClass.size()), wrongClass.data(), 0};
    RAW_SIGNDATA cutData{ULONG(cut.size()), cut.data(), 0};
    // The pointer is valid and only the size is 0, so the refusal comes from the size.
    RAW_SIGNDATA emptyData{0, record.data(), 0};
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Case cases[] = {
        {"GetData before a key set", [&] { return empty->GetData(ALL_SECURITY_DATA, &raw); }, NTE_BAD_DATA},
        {"EncryptData before a key set",
         [&] { return empty->EncryptData(nullptr, nullptr, 0, 1, in, inLength, out, outLength); },
         NTE_BAD_DATA},
        {"init key of 7 bytes",
         [&] { return security->EncryptData(nullptr, initKey, 7, 1, in, inLength, out, outLength); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"count 0",
         [&] { return security->EncryptData(nullptr, nullptr, 0, 0, in, inLength, out, outLength); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"input length 0",
         [&] { return security->DecryptData(nullptr, nullptr, 0, 1, in, zeroLength, out, outLength); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"no output array",
         [&] { return security->EncryptData(nullptr, nullptr, 0, 1, in, inLength, nullptr, outLength); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"GetData without record", [&] { return security->GetData(ALL_SECURITY_DATA, nullptr); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"SetData without record", [&] { return security->SetData(ALL_SECURITY_DATA, nullptr); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"SetData of no bytes", [&] { return security->SetData(ALL_SECURITY_DATA, &emptyData); },
         AMBR_SEC_E_BAD_ARGUMENT},
        {"SetData of another class", [&] { return security->SetData(ALL_SECURITY_DATA, &wrongClassData); },
         NTE_BAD_DATA},
        {"SetData of a cut record", [&] { return security->SetData(ALL_SECURITY_DATA, &cutData); },
         NTE_NO_MEMORY},
        {"random of 0 bytes", [&] { return security->CreateRandomData(0, out, outLength); },
         AMBR_SEC_E_BAD_ARGUMENT},
    };
    // All cases share the one output slot, which starts null and is not reset between them. The
    // second check thus shows that no refused call stored a pointer there; one that did would make
    // the later cases fail as well.
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(out[0], nullptr) << c.what;
    }
    // A null init key with any length is taken, and an 8-byte one changes nothing.
    const auto plainCipher = cipher(security.get(), true, {data});
    EXPECT_EQ(security->EncryptData(nullptr, nullptr, 3, 1, in, inLength, out, outLength), S_OK);
    // takeTask frees the block before the next call overwrites out[0], so each successful call's
    // output is released once.
    EXPECT_EQ(takeTask(out[0], outLength[0]), plainCipher[0]);
    EXPECT_EQ(security->EncryptData(nullptr, initKey, 8, 1, in, inLength, out, outLength), S_OK);
    EXPECT_EQ(takeTask(out[0], outLength[0]), plainCipher[0]);
    // The failed SetData calls left the key set as it was.
    RAW_SIGNDATA again{};
    ASSERT_EQ(security->GetData(ALL_SECURITY_DATA, &again), S_OK);
    EXPECT_EQ(takeTask(again.lpData, again.dwSize), record);
}

TEST_F(SecurityObject, SessionFlagReadsTheExchangeBlobOfAWholeRecord) {
    auto [security, record] = withKeys();
    RAW_SIGNDATA data{ULONG(record.size()), record.data(), 0};
    // Only the session key is replaced by this call; the record given is a whole one, whose first
    // part is the public blob.
    ASSERT_EQ(security->SetData(ENCRYPT_KEY_DATA, &data), S_OK);
    RAW_SIGNDATA again{};
    ASSERT_EQ(security->GetData(ALL_SECURITY_DATA, &again), S_OK);
    const auto mixed = takeTask(again.lpData, again.dwSize);
    // In the source record the public blob starts after the 11 header bytes and its 4-byte length,
    // at 15, and is 276 bytes long. In the new record the session part comes last, so the same 276
    // bytes are now its tail, where a generated set has a 268-byte session blob.
    EXPECT_EQ(Bytes(mixed.end() - 276, mixed.end()), Bytes(record.begin() + 15, record.begin() + 15 + 276));
}

// SignText signs SHA-1 over the sign code followed by the text's UTF-16LE characters (as given, no
// terminator); the signature is stored little-endian.
TEST_F(SecurityObject, SignaturesCheckAgainstOpensslBothWays) {
    // No CreateData precedes this: generating a pair, signing without a password and verifying all
    // work on an object that has no key set.
    auto security = make();
    BYTE *priv = nullptr, *pub = nullptr;
    ULONG privLength = 0, pubLength = 0;
    ASSERT_EQ(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength), S_OK);
    Bytes privateKey = takeTask(priv, privLength), publicKey = takeTask(pub, pubLength);
    EXPECT_EQ(publicKey.size(), 276u);
    EXPECT_EQ(privateKey.size(), 1172u);

    // The zero byte inside the code shows that its length decides what is hashed, not a
    // terminator.
    Bytes signCode = {'C', 'o', 'd', 'e', 0, 1};
    std::u16string text = u"Gr\u00FC\u00DFe \u20AC 100";
    BYTE* sig = nullptr;
    ULONG sigLength = 0;
    ASSERT_EQ(security->SignText(nullptr, text.data(), privateKey.data(), ULONG(privateKey.size()),
                                 signCode.data(), ULONG(signCode.size()), &sig, &sigLength),
              S_OK);
    Bytes signature = takeTask(sig, sigLength);
    ASSERT_EQ(signature.size(), 256u);

    Bytes hashed = signCode;
    // Rebuilds the hashed input independently of the object: the euro sign, U+20AC, adds AC and
    // then 20. Writing the two bytes out by hand keeps the order the same whatever the host's own
    // byte order is.
    for (char16_t c : text) {
        hashed.push_back(BYTE(c));
        hashed.push_back(BYTE(c >> 8));
    }
    writeFile(tempFile("pub.blob"), publicKey);
    writeFile(tempFile("priv.blob"), privateKey);
    writeFile(tempFile("hashed.bin"), hashed);
    writeFile(tempFile("sig.bin"), reversed(signature));
    openssl({"rsa", "-pubin", "-inform", "MSBLOB", "-in", tempFile("pub.blob"), "-out", tempFile("pub.pem")});
    // openssl hashes the file itself and checks the signature with the exported public key, so a
    // match proves the blob format, the hashed bytes and the signature's byte order together.
    EXPECT_NE(openssl({"dgst", "-sha1", "-verify", tempFile("pub.pem"), "-signature", tempFile("sig.bin"),
                       tempFile("hashed.bin")})
                  .find("Verified OK"),
              std::string::npos);

    EXPECT_EQ(security->VerifyText(text.data(), publicKey.data(), ULONG(publicKey.size()), signCode.data(),
                                   ULONG(signCode.size()), signature.data(), ULONG(signature.size())),
              S_OK);

    // openssl signs the same bytes with the same key: VerifyText takes it.
    openssl({"rsa", "-inform", "MSBLOB", "-in", tempFile("priv.blob"), "-out", tempFile("priv.pem")});
    openssl({"dgst", "-sha1", "-sign", tempFile("priv.pem"), "-out", tempFile("osig.bin"),
             tempFile("hashed.bin")});
    // openssl's file has the highest byte first, so it is reversed into the order VerifyText
    // expects.
    Bytes opensslSignature = reversed(readFile(tempFile("osig.bin")));
    EXPECT_EQ(security->VerifyText(text.data(), publicKey.data(), ULONG(publicKey.size()), signCode.data(),
                                   ULONG(signCode.size()), opensslSignature.data(),
                                   ULONG(opensslSignature.size())),
              S_OK);
    // Only the last character differs, 101 for 100, while code, key and signature stay the same;
    // the refusal therefore comes from the text.
    std::u16string otherText = u"Gr\u00FC\u00DFe \u20AC 101";
    EXPECT_EQ(security->VerifyText(otherText.data(), publicKey.data(), ULONG(publicKey.size()),
                                   signCode.data(), ULONG(signCode.size()), signature.data(),
                                   ULONG(signature.size())),
              NTE_BAD_SIGNATURE);
}

TEST_F(SecurityObject, SigningWithAPasswordDeciphersTheKeyFirst) {
    // A plain variable, not a binding: the lambda below captures it.
    const ComPtr<ISecurity> security = withKeys().first;
    BYTE *priv = nullptr, *pub = nullptr;
    ULONG privLength = 0, pubLength = 0;
    ASSERT_EQ(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength), S_OK);
    Bytes privateKey = takeTask(priv, privLength), publicKey = takeTask(pub, pubLength);
    // The private key blob is enciphered like any other buffer, with a key that depends on both
    // this object's key set and the password. That is why the object must come from withKeys() and
    // not from make().
    const auto stored = cipher(security.get(), true, {privateKey}, u"s3cret")[0];

    Bytes signCode = {1, 2, 3};
    std::u16string text = u"text";
    Bytes storedCopy = stored;
    // Returns the result code with the signature, which stays empty when the call gave none. The
    // key is taken by value because SignText wants a writable pointer, so the caller's stored and
    // plain blobs stay unchanged from one call to the next.
    const auto sign = [&](const char16_t* password, Bytes key) {
        std::u16string pass = password ? password : u"";
        BYTE* sig = nullptr;
        ULONG sigLength = 0;
        const HRESULT hr = security->SignText(password ? pass.data() : nullptr, text.data(), key.data(),
                                              ULONG(key.size()), signCode.data(), 3, &sig, &sigLength);
        return std::make_pair(hr, sig ? takeTask(sig, sigLength) : Bytes{});
    };
    auto [hr, signature] = sign(u"s3cret", stored);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(security->VerifyText(text.data(), publicKey.data(), ULONG(publicKey.size()), signCode.data(), 3,
                                   signature.data(), ULONG(signature.size())),
              S_OK);
    // Unlike DecryptData, signing does notice a wrong password: the deciphered bytes are no usable
    // key blob. Skipping the password for an enciphered key fails likewise, and so does giving one
    // for a plain key, which deciphering turns into other bytes. Only failure is required, not a
    // particular code.
    EXPECT_TRUE(FAILED(sign(u"wrong", stored).first));
    EXPECT_TRUE(FAILED(sign(nullptr, stored).first));
    EXPECT_TRUE(FAILED(sign(u"s3cret", privateKey).first));
    // The same plain blob signs without a password, so the failure just above was due to the
    // password and not to the key.
    EXPECT_EQ(sign(nullptr, privateKey).first, S_OK);
}

TEST_F(SecurityObject, ProviderSettingsAndTheTemporaryContainer) {
    // Declared outside the block because the name is needed after the object is gone, to look for
    // its container again.
    std::string container;
    {
        auto security = make();
        EXPECT_EQ(security->IsValid(), S_OK);
        // The cast relies on make() building a CSecurity behind the interface.
        container = static_cast<CSecurity*>(security.get())->containerName();
        HCRYPTPROV prov = 0;
        // With flags 0 the call opens an existing container and creates none, so success means
        // that the object's container is there. The handle is released at once, leaving the object
        // the only user of it.
        ASSERT_TRUE(CryptAcquireContextA(&prov, container.c_str(), nullptr, PROV_RSA_FULL, 0));
        CryptReleaseContext(prov, 0);
        BYTE* random = nullptr;
        ULONG length = 0;
        ASSERT_EQ(security->CreateRandomData(32, &random, &length), S_OK);
        const Bytes bytes = takeTask(random, length);
        EXPECT_EQ(bytes.size(), 32u);
        // Guards against a buffer that was never filled; 32 random bytes are all zero with a
        // chance of 1 in 2 to the 256th.
        EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), 32);
    }
    HCRYPTPROV prov = 0;
    // The object went out of scope with the block and took its container along, so the same call
    // that succeeded above now finds no key set.
    EXPECT_FALSE(CryptAcquireContextA(&prov, container.c_str(), nullptr, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEYSET));

    // The defaults were written; a provider type the layer does not know fails every later call.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Cryptography Provider", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    char name[128] = {};
    // size goes in as the room in name and comes back as the bytes stored; name starts zeroed, so
    // it stays a terminated string for the comparison.
    DWORD type = 0, size = sizeof name;
    ASSERT_EQ(RegQueryValueExA(key, "Provider Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Microsoft Base Cryptographic Provider v1.0");
    const DWORD otherType = 24;
    ASSERT_EQ(
        RegSetValueExA(key, "Provider Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&otherType), 4),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // Making the object still succeeds, as make() itself checks. The bad provider type shows only
    // in the answers of its methods, so a caller learns of it from IsValid or from the first real
    // call.
    auto broken = make();
    EXPECT_EQ(broken->IsValid(), NTE_BAD_PROV_TYPE);
    EXPECT_EQ(broken->CreateData(ALL_SECURITY_DATA), NTE_BAD_PROV_TYPE);
}

// Objects are free-threaded: several threads each work with their own object at once, and a record made
// on one thread serves an object of another.
TEST_F(SecurityObject, ObjectsWorkOnSeveralThreadsAtOnce) {
    // Plain variables, not bindings: the lambdas below capture them.
    auto keyed = withKeys();
    ComPtr<ISecurity>& shared = keyed.first;
    const Bytes& record = keyed.second;
    const Bytes plain(100, 'x');
    const auto enciphered = cipher(shared.get(), true, {plain});
    std::vector<std::thread> threads;
    // Each thread writes its own element. The elements are int because vector<bool> packs several
    // into one byte, and neighbouring writes from different threads would then be a data race. The
    // size is fixed before the first thread starts, so no element moves.
    std::vector<int> results(4, 0);
    for (size_t t = 0; t < results.size(); ++t) {
        // The loop variable is captured by value because it changes while the threads run;
        // everything else is captured by reference and outlives them, since they are joined below.
        // Both objects made inside are released when the thread's function ends, before TearDown
        // looks at the module's count.
        threads.emplace_back([&, t] {
            auto own = make();
            auto restoredHere = restored(record);
            const bool ownKeys =
                own->CreateData(ALL_SECURITY_DATA) == S_OK &&
                cipher(own.get(), false, cipher(own.get(), true, {plain})) == std::vector<Bytes>{plain};
            // The bytes were enciphered by the object on the main thread; only the record and the
            // enciphered data, which no thread changes, are shared here.
            const bool sharedKeys =
                cipher(restoredHere.get(), false, enciphered) == std::vector<Bytes>{plain};
            results[t] = ownKeys && sharedKeys;
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The results are read after the joins, which make each thread's write visible here; an
    // element left at 0 tells which thread failed.
    EXPECT_EQ(results, std::vector<int>(4, 1));
}

} // namespace
