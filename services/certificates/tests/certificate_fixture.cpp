/*
 * Backs the certificate tests with real COM objects. SetUp registers the servers, enters COM and
 * makes the Security object; the tests then create certificates and lists by class and fill them
 * through the field helpers. Values going in are wrapped in media that borrow the caller's memory,
 * while values coming out are owned by a Medium, copied and freed. installMasters joins these
 * parts: it builds two certificates in a list, writes the list's bytes to a file and names that
 * file in the environment.
 */
#include "certificate_fixture.h"

#include "corvane/base/clock.h"
#include "corvane/services/security.h"
#include "program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvane::services::testing {

namespace {

// Frees the value before the medium that points to it. Only text and byte values have memory of
// their own; a number lies in the medium itself. unique_ptr never calls this for a null medium, so
// there is no check.
struct MediumFree {
    void operator()(FIELD_MEDIUM* medium) const {
        if (medium->field_type == FT_WCHAR)
            CoTaskMemFree(medium->pwStringData);
        if (medium->field_type == FT_LPBYTE)
            CoTaskMemFree(medium->lpBuffer);
        CoTaskMemFree(medium);
    }
};
using Medium = std::unique_ptr<FIELD_MEDIUM, MediumFree>;

Medium fieldValue(IFields* fields, const WCHAR* name) {
    FIELD_MEDIUM* medium = nullptr;
    ULONG index = 0;
    // A failed lookup is recorded as a test failure but does not stop the test. The medium is then
    // normally still null, which is why the readers below check it and fall back to an empty value
    // or 0.
    EXPECT_EQ(fields->GetFieldByName(const_cast<WCHAR*>(name), &medium, &index), S_OK);
    return Medium(medium);
}

// The medium points into `text` and owns nothing, so it must not outlive the string. A literal
// passed to addText becomes a temporary that lasts until that call has returned, which is long
// enough. The const_cast only fits the interface's type.
FIELD_MEDIUM textMedium(const std::u16string& text) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_WCHAR;
    medium.pwStringData = const_cast<WCHAR*>(text.c_str());
    return medium;
}

FIELD_MEDIUM numberMedium(ULONG number) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_DWORD;
    medium.dwNumber = number;
    return medium;
}

// Borrows the vector's memory as textMedium does. An empty vector gives a size of 0 and a pointer
// that may be null.
FIELD_MEDIUM bytesMedium(const std::vector<BYTE>& bytes) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_LPBYTE;
    medium.data_size = ULONG(bytes.size());
    medium.lpBuffer = const_cast<BYTE*>(bytes.data());
    return medium;
}

void add(IFields* fields, const WCHAR* name, FIELD_MEDIUM medium) {
    // A failed ASSERT leaves only this helper; the test that called it runs on, marked as failed.
    ASSERT_EQ(fields->AddField(const_cast<WCHAR*>(name), &medium), S_OK);
}

void set(IFields* fields, const WCHAR* name, FIELD_MEDIUM medium) {
    ASSERT_EQ(fields->SetFieldByName(const_cast<WCHAR*>(name), &medium), S_OK);
}

std::string modulePath(const char* name) {
    return std::string(CORVANE_SERVICES_DIR) + "/" + name;
}

} // namespace

void addText(IFields* fields, const WCHAR* name, const std::u16string& text) {
    add(fields, name, textMedium(text));
}
void addNumber(IFields* fields, const WCHAR* name, ULONG number) {
    add(fields, name, numberMedium(number));
}
void addBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes) {
    add(fields, name, bytesMedium(bytes));
}
void setText(IFields* fields, const WCHAR* name, const std::u16string& text) {
    set(fields, name, textMedium(text));
}
void setNumber(IFields* fields, const WCHAR* name, ULONG number) {
    set(fields, name, numberMedium(number));
}
void setBytes(IFields* fields, const WCHAR* name, const std::vector<BYTE>& bytes) {
    set(fields, name, bytesMedium(bytes));
}

std::u16string textOf(IFields* fields, const WCHAR* name) {
    const Medium value = fieldValue(fields, name);
    return value && value->pwStringData ? std::u16string(value->pwStringData) : std::u16string();
}

ULONG numberOf(IFields* fields, const WCHAR* name) {
    const Medium value = fieldValue(fields, name);
    return value ? value->dwNumber : 0;
}

std::vector<BYTE> bytesOf(IFields* fields, const WCHAR* name) {
    const Medium value = fieldValue(fields, name);
    if (!value || !value->lpBuffer)
        return {};
    // The bytes are copied here, before `value` goes out of scope and frees its buffer.
    return {value->lpBuffer, value->lpBuffer + value->data_size};
}

// With `only` null the whole list is asked for. An empty result means that GetData gave no record
// or a record without bytes.
std::vector<BYTE> listBytes(IEnumCertificate* list, ICertificate* only) {
    RAW_SIGNDATA* record = nullptr;
    EXPECT_EQ(list->GetData(&record, only), S_OK);
    if (!record)
        return {};
    EXPECT_EQ(record->dwStorageFlags, 1u);
    std::vector<BYTE> bytes(record->lpData, record->lpData + record->dwSize);
    // The record and its data are two allocations, both the caller's to free; the data goes first
    // because its pointer is in the record.
    CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
    return bytes;
}

// `bytes` is taken by value because the record needs a pointer to writable memory. The last member
// is the storage flag 1, the same that listBytes expects to read.
HRESULT setListBytes(IEnumCertificate* list, std::vector<BYTE> bytes) {
    RAW_SIGNDATA record{ULONG(bytes.size()), bytes.data(), 1};
    return list->SetData(&record);
}

void CertificateTest::SetUp() {
    // The classes must be registered before the first CoCreateInstance, which finds them through
    // the registry. A failure here ends SetUp before COM is entered.
    for (const char* module : {"AmbrFields.dll", "AmbrIS.dll", "AmbrCertificates.dll"})
        ASSERT_EQ(runProgram({CORVANE_REGSVR32, "/s", modulePath(module)}).exitCode, 0) << module;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(
        CoCreateInstance(CLSID_Security, nullptr, CLSCTX_INPROC_SERVER, IID_ISecurity, security_.putVoid()),
        S_OK);
}

void CertificateTest::TearDown() {
    // The object must be released while COM is still up, because CoUninitialize may unload the
    // server that holds its code.
    security_.reset();
    CoUninitialize();
}

ComPtr<ICertificate> CertificateTest::newCertificate() {
    ComPtr<ICertificate> certificate;
    EXPECT_EQ(CoCreateInstance(CLSID_Certificate, nullptr, CLSCTX_INPROC_SERVER, IID_ICertificate,
                               certificate.putVoid()),
              S_OK);
    return certificate;
}

ComPtr<IEnumCertificate> CertificateTest::newList() {
    ComPtr<IEnumCertificate> list;
    EXPECT_EQ(CoCreateInstance(CLSID_EnumCertificate, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumCertificate,
                               list.putVoid()),
              S_OK);
    return list;
}

ComPtr<ICertificate> CertificateTest::standardCertificate(const CertificateText& text) {
    ComPtr<ICertificate> certificate = newCertificate();
    IFields* fields = certificate.get();
    // A date of 0 stands for a default: one hour ago for the start, 365 days ahead for the end. A
    // test therefore cannot ask for a date of 0 itself.
    const DWORD validFrom = text.validFrom ? text.validFrom : now() - 3600;
    const DWORD validTo = text.validTo ? text.validTo : now() + 365 * 86400;
    addText(fields, u"Display name", text.displayName);
    // The loops are split so that the fields are added in the standard order: 1 + 6 + 2 + 2 + 3 +
    // 1 + 2 + 2 makes nineteen. The signed text follows the fields, so moving one changes what is
    // signed.
    for (const WCHAR* name : {u"E-Mail", u"Fax", u"Owner name", u"Organization", u"Phone", u"WWW home page"})
        addText(fields, name, u"");
    addText(fields, u"Certificate ID", text.id);
    addText(fields, u"CertParent ID", u"");
    addNumber(fields, u"Valid From Date:", validFrom);
    addNumber(fields, u"Valid To Date:", validTo);
    for (const WCHAR* name : {u"X500", u"Address", u"Title"})
        addText(fields, name, u"");
    addText(fields, u"Certificate role", text.role);
    addNumber(fields, u"Public key length", ULONG(text.publicKey.size()));
    addBytes(fields, u"Public Key", text.publicKey);
    // The signature starts out empty with length 0, which makes the certificate an unsigned one
    // until Sign fills both fields.
    addNumber(fields, u"CertHash length", 0);
    addBytes(fields, u"Certificate Hash", {});
    return certificate;
}

KeyPair CertificateTest::generateKeyPair() {
    BYTE* privateKey = nullptr;
    BYTE* publicKey = nullptr;
    ULONG privateLength = 0, publicLength = 0;
    EXPECT_EQ(security_->GenerateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength), S_OK);
    // The call hands out the private key first, but KeyPair holds the public key first. Both are
    // copied before their buffers are freed.
    KeyPair pair{{publicKey, publicKey + publicLength}, {privateKey, privateKey + privateLength}};
    CoTaskMemFree(privateKey);
    CoTaskMemFree(publicKey);
    return pair;
}

void CertificateTest::installMasters(const KeyPair& ambrel, const KeyPair& corvane) {
    // The pair is written by a list that holds it, which is made before the variable names the file.
    unsetenv("CORVANE_MASTERS");
    ComPtr<IEnumCertificate> list = newList();
    for (auto [id, pair] : {std::pair{u"Ambrel", &ambrel}, std::pair{u"Corvane", &corvane}}) {
        CertificateText text;
        text.displayName = std::u16string(id) + u" test master";
        text.id = id;
        text.role = u"Master certificate";
        text.publicKey = pair->publicKey;
        // detach() gives up the reference held here, so the list has to own the certificate from
        // now on.
        ASSERT_EQ(list->AddCertificate(standardCertificate(text).detach()), S_OK);
    }
    const std::string path = std::string(std::getenv("TMPDIR")) + "/test.masters";
    const std::vector<BYTE> bytes = listBytes(list.get());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // permissions are set and the variable names it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Masters that others could write are refused, whatever the umask.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setenv("CORVANE_MASTERS", path.c_str(), 1);
}

DWORD CertificateTest::now() {
    return storedTimeNow();
}

} // namespace corvane::services::testing
