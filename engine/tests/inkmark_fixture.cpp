/*
 * Builds complete inkmarks for tests, saves them, and reads the files back by two routes: a Python
 * script using olefile and the engine's own storage object. SetUp has to run before Fill, which
 * uses the key pair SetUp leaves in the fixture. The same InkmarkConfig goes to Fill, SaveAs and
 * ExpectedListing, because it decides which records exist and how the save ends. ExpectedListing
 * mirrors what Fill puts in, so a change to one usually needs a change to the other.
 */
#include "inkmark_fixture.h"

#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/service_objects.h"
#include "program.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace corvane::engine::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Lists the file's streams, then what each record of the packed array starts with: its class name, the
// private-key tag, the certificate list's "TABAK", or for a list its count and first item's class.
constexpr const char* kReader = R"(
import struct, sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print("streams", ",".join("/".join(entry) for entry in ole.listdir(streams=True, storages=True)))
data = ole.openstream("AmbrelStream").read()
count, = struct.unpack_from("<I", data, 0)
offset = 4 + 4 * count
def header(body, at):
    tag, schema, length = struct.unpack_from("<HHH", body, at)
    assert tag == 0xFFFF, "new-class header"
    return body[at + 6:at + 6 + length].decode("ascii")
for entry in struct.unpack_from("<%dI" % count, data, 4):
    size, = struct.unpack_from("<I", data, offset)
    body = data[offset + 4:offset + 4 + size]
    offset += entry
    if body[:2] == b"\xff\xff":
        print(header(body, 0))
    elif body[:5] == b"TABAK":
        print("TABAK")
    elif body[:11] == b"\x0aPRIVATEKEY":
        print("PRIVATEKEY")
    else:
        items, = struct.unpack_from("<H", body, 0)
        print("list", items, header(body, 2))
assert offset == len(data), "trailing bytes"
)";

} // namespace

// A fatal assertion leaves only this function, so a test that must stop here has to check
// HasFatalFailure after the call.
void RequireOlefile() {
    ASSERT_EQ(corvane::services::testing::runProgram({kPython, "-c", "import olefile"}).exitCode, 0)
        << kPython << " with python3-olefile is needed";
}

// A failed run returns its output behind a prefix that no expected listing has, so a comparison
// fails and shows Python's message.
std::string OlefileListing(const std::filesystem::path& path) {
    const auto result = corvane::services::testing::runProgram({kPython, "-c", kReader, path.string()});
    return result.exitCode == 0 ? result.output : "python3 failed: " + result.output;
}

// Lines follow the order of the records in the file, so optional ones must be inserted at their
// place. The counts come from Fill: "list 1" is its single kCreated event and "list 2" the two
// bindings of AddPlainBindings. With tokens alone set, the listing starts with PRIVATEKEY, has one
// TABAK and ends in "list 2 CCardNumber".
std::string ExpectedListing(const InkmarkConfig& config) {
    std::string listing = "streams AmbrelStream\n";
    if (!config.keyOnCard)
        listing += "PRIVATEKEY\n";
    listing += "CSign\nCUserData\nCFontData\nCWatermark\nCObjectState\nTABAK\n";
    if (config.x509Signer)
        listing += "TABAK\n";
    listing += "list 1 CSignEvent\nCSigShow\n";
    if (config.tokens)
        listing += "list 2 CCardNumber\n";
    return listing;
}

void InkmarkTest::SetUp() {
    ComTest::SetUp();
    RegisterServiceModule("AmbrIS.dll");
    RegisterServiceModule("AmbrFields.dll");
    RegisterServiceModule("AmbrCertificates.dll");
    CSecurityContext scratch;
    ISecurity* security = nullptr;
    ASSERT_TRUE(scratch.GetSecurity(&security));
    BYTE* priv = nullptr;
    BYTE* pub = nullptr;
    ULONG privLength = 0;
    ULONG pubLength = 0;
    ASSERT_EQ(security->GenerateKeyPair(&priv, &privLength, &pub, &pubLength), S_OK);
    // The keys are copied into the fixture before the task memory they came in is freed, so they
    // outlast both the buffers and the scratch context.
    signerPrivateKey.assign(priv, priv + privLength);
    signerPublicKey.assign(pub, pub + pubLength);
    CoTaskMemFree(priv);
    CoTaskMemFree(pub);
}

// CreateKeys has to come first: SetUserData takes the enciphered key it leaves in the sign, along
// with the same password.
void InkmarkTest::Fill(CCryptData& ink, const InkmarkConfig& config, size_t fontBytes) {
    CSign& sign = *ink.GetSign();
    ASSERT_TRUE(sign.CreateKeys(kSignerPassword, signerPrivateKey.data(), DWORD(signerPrivateKey.size()), 0));
    const CUserInfo info{"Dana Signer", CTime(1000000), "contract.doc", CTime(2000000), "for contracts"};
    ASSERT_TRUE(sign.GetUserData()->SetUserData(info, kSignerPassword, sign.GetEncipheredKey(),
                                                sign.GetEncipheredKeyLength(), signerPublicKey.data(),
                                                DWORD(signerPublicKey.size())));
    Bytes font(fontBytes);
    // Multiplying by 7 alone would repeat after 256 bytes; adding i / 251 breaks that period. Byte
    // 0 is 0, but byte 256 is 1792 + 1 = 1793, cut to 1, so font data shifted by 256 bytes does
    // not look the same.
    for (size_t i = 0; i < font.size(); ++i)
        font[i] = BYTE(i * 7 + i / 251);
    sign.GetFontData()->SetFontData("Inkmark Dana", font.data(), DWORD(font.size()));
    ink.GetCaptionLine(0)->text = "Dana Signer";
    ink.GetCaptionLine(0)->useCaption = 1;
    ink.GetCaptionLine(1)->text = "Signed with Corvane";
    ink.GetCaptionLine(1)->font.lfHeight = -12;
    ink.GetObjectState()->SetStateText(CObjectState::kValid, "Verified");
    ASSERT_TRUE(ink.GetEventList()->AddEvent(CSignEvent::kCreated, nullptr));
    // Fourteen words make seven x, y pairs, which the counts split into strokes of 4 and 3. The
    // largest x is 199 and the largest y 90, below the 200 and 100 passed with them.
    std::vector<WORD> points = {0, 0, 120, 0, 120, 90, 0, 90, 140, 90, 170, 10, 199, 90};
    std::vector<WORD> counts = {4, 3};
    ink.GetSigShow()->SetPoints(points, counts, 2, 200, 100);
    ink.SetSignerNotes("notes");
    AddCertificates(ink.GetCertificateList(), 3);
    // Set in both cases, so the flag agrees with whether the second certificate list is made
    // below.
    sign.SetX509Signer(config.x509Signer);
    if (config.x509Signer) {
        IEnumCertificate** x509 = ink.GetX509CertificateSlot();
        ASSERT_EQ(CreateCertificateList(x509), S_OK);
        AddCertificates(*x509, 2);
    }
    if (config.tokens) {
        // The plain list is only a source: EncryptTo fills the inkmark's own list under the
        // signer's password. The flag is then added with an OR, which keeps the flags already set.
        CCardNumberList plain;
        AddPlainBindings(plain);
        ASSERT_TRUE(ink.GetTokens()->EncryptTo(&plain, kSignerPassword));
        sign.SetFlags(sign.GetFlags() | CSign::kHasTokenList);
    }
    ink.SetKeyOnCard(config.keyOnCard);
}

void AddPlainBindings(CCardNumberList& list) {
    const struct {
        DWORD type;
        Bytes value;
        const char* description;
    } bindings[] = {{TOKEN_SMARTCARD, {0x12, 0x34, 0x56, 0x78}, "card"},
                    {TOKEN_PROCESSOR_SERIAL, {1, 2, 3, 4, 5, 6, 7, 8}, "desk"}};
    for (const auto& b : bindings) {
        // The value is copied into task memory and the binding made with new; after Set and Add,
        // nothing here frees either of them.
        auto* value = static_cast<BYTE*>(CoTaskMemAlloc(b.value.size()));
        std::copy(b.value.begin(), b.value.end(), value);
        auto* binding = new CCardNumber;
        binding->Set(value, int(b.value.size()), b.description, b.type, 0);
        ASSERT_TRUE(list.Add(binding));
    }
}

void InkmarkTest::SaveAs(CCryptData& ink, const InkmarkConfig& config, const std::filesystem::path& path) {
    const BOOL saved = ink.SaveToFile(path.c_str());
    if (config.keyOnCard) {
        // These checks are not fatal, so the existence check after the branches still runs. It
        // covers the card case too, where the save reports failure yet leaves a file.
        EXPECT_FALSE(saved);
        EXPECT_EQ(ink.GetLastError(), 61660);
    } else {
        EXPECT_TRUE(saved);
        EXPECT_EQ(ink.GetLastError(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
}

std::filesystem::path TempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. Only a path is made, so two callers
    // using one name share one file.
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / name;
}

// A file that cannot be opened gives empty bytes, not a test failure.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ICertificate* NewCertificate(const char16_t* displayName) {
    ICertificate* certificate = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Certificate, nullptr, CLSCTX_INPROC_SERVER, IID_ICertificate,
                               reinterpret_cast<void**>(&certificate)),
              S_OK);
    if (!certificate)
        return nullptr;
    // AddField takes pointers to writable text, so both strings are local copies that live until
    // the call returns.
    std::u16string text = displayName;
    std::u16string name = u"Display Name";
    FIELD_MEDIUM field{};
    field.field_type = FT_WCHAR;
    field.pwStringData = text.data();
    EXPECT_EQ(certificate->AddField(name.data(), &field), S_OK);
    return certificate;
}

void AddCertificates(IEnumCertificate* list, int count) {
    ASSERT_NE(list, nullptr);
    // Names repeat after three: a count of 2 gives Master and Issuer, 3 adds Signer, and a fourth
    // would be Master again.
    const char16_t* names[] = {u"Master", u"Issuer", u"Signer"};
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(list->AddCertificate(NewCertificate(names[i % 3])), S_OK);
}

namespace {

// The shared storage object, given back when done.
struct Storage {
    ISignatureStorage* storage = nullptr;
    Storage() { EXPECT_EQ(GetSignatureStorage(&storage), S_OK); }
    ~Storage() { ReleaseSignatureStorage(); }
};

// The medium only borrows the name's buffer, so the string must outlive it and stay unchanged.
// Taking a non-const reference keeps a temporary from being passed.
AMBRSTGMEDIUM FileMedium(std::u16string& name) {
    AMBRSTGMEDIUM medium{};
    medium.ambr_tymed = AMBR_TYMED_DMKFILE;
    medium.lpszFileName = name.data();
    return medium;
}

} // namespace

std::vector<Bytes> LoadFileRecords(const std::filesystem::path& path) {
    Storage storage;
    std::u16string name = corvane::ansiToWide(path.string());
    AMBRSTGMEDIUM medium = FileMedium(name);
    // Starting from null and zero, a load that leaves these untouched yields an empty result.
    // Otherwise there are two levels to free: the data of a record once it is copied, then the
    // array that held the pointers.
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    EXPECT_EQ(storage.storage->LoadData(&medium, &records, &count), S_OK);
    std::vector<Bytes> loaded;
    for (ULONG i = 0; i < count; ++i) {
        loaded.emplace_back(records[i].lpData, records[i].lpData + records[i].dwSize);
        CoTaskMemFree(records[i].lpData);
    }
    CoTaskMemFree(records);
    return loaded;
}

void SaveFileRecords(const std::filesystem::path& path, const std::vector<Bytes>& records) {
    Storage storage;
    std::u16string name = corvane::ansiToWide(path.string());
    AMBRSTGMEDIUM medium = FileMedium(name);
    // RAW_SIGNDATA needs writable pointers, which the const input cannot give. The raw entries
    // point into these copies, so the copies must not be resized before SaveData returns. An empty
    // record goes in as a null pointer with size 0.
    std::vector<Bytes> copies = records;
    std::vector<RAW_SIGNDATA> raw;
    for (Bytes& record : copies)
        raw.push_back({ULONG(record.size()), record.empty() ? nullptr : record.data(), 0});
    EXPECT_EQ(storage.storage->SaveData(&medium, raw.data(), ULONG(raw.size())), S_OK);
}

} // namespace corvane::engine::testing
