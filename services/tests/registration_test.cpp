// The three servers register and unregister through regsvr32 (the registry compared with golden dumps
// made by corvane-reg), and their objects are made by CLSID and ProgID from this program.
#include "corvane/com/memory.h"
#include "corvane/com/runtime.h"
#include "corvane/services/certificates.h"
#include "corvane/services/fields.h"
#include "corvane/services/security.h"
#include "corvane/services/signature.h"
#include "golden.h"
#include "program.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::services::testing::runProgram;

namespace {

const char* const kModules[] = {"AmbrIS.dll", "AmbrCertificates.dll", "AmbrFields.dll"};

std::string modulePath(const char* name) {
    return std::string(CORVANE_SERVICES_DIR) + "/" + name;
}

// HKEY_CLASSES_ROOT as text, with the build's module folder written as "<modules>".
std::string classesRoot() {
    const auto dump = runProgram({CORVANE_REG, "dump", "HKEY_CLASSES_ROOT"});
    // ASSERT_EQ needs a void function, so a failed dump is only recorded here and its text still
    // goes on to the comparison.
    EXPECT_EQ(dump.exitCode, 0);
    std::string text = dump.output;
    const std::string folder = CORVANE_SERVICES_DIR;
    // Keeps the goldens independent of the build's location: with the folder /b/services,
    // "/b/services/AmbrIS.dll" becomes "<modules>/AmbrIS.dll". The search restarts from the
    // beginning each time and ends once no folder name is left.
    for (size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "<modules>");
    return text;
}

void expectGolden(const std::string& text, const std::string& name) {
    corvane::services::testing::expectGolden(text, CORVANE_GOLDEN_DIR, name);
}

// The interface asked for is deduced from the pointer passed in, so the IID and the pointer's type
// cannot disagree.
template <class I> HRESULT create(REFCLSID clsid, ComPtr<I>& object) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iidOf<I>(), object.putVoid());
}

TEST(ServiceRegistration, ServersRegisterUnregisterAndServeTheirClasses) {
    // Each regsvr32 run is a process of its own, so the creations below depend on what it left in
    // the registry, not on state in this program.
    for (const char* module : kModules)
        ASSERT_EQ(runProgram({CORVANE_REGSVR32, "/s", modulePath(module)}).exitCode, 0) << module;
    expectGolden(classesRoot(), "registered.txt");

    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner block makes every ComPtr release its object before CoUninitialize runs.
        ComPtr<ISecurity> security;
        ASSERT_EQ(create(CLSID_Security, security), S_OK);
        EXPECT_EQ(security->CreateData(ALL_SECURITY_DATA), S_OK);
        RAW_SIGNDATA record{};
        EXPECT_EQ(security->GetData(ALL_SECURITY_DATA, &record), S_OK);
        // The caller frees the returned buffer with the COM task allocator. The record starts
        // zeroed, so a call that fills nothing leaves a null pointer, which CoTaskMemFree accepts.
        CoTaskMemFree(record.lpData);

        ComPtr<IFields> fields;
        ASSERT_EQ(create(CLSID_Fields, fields), S_OK);
        WCHAR name[] = u"Display name";
        WCHAR value[] = u"Signer";
        FIELD_MEDIUM medium{};
        // field_type tells which member of the medium holds the value: FT_WCHAR goes with
        // pwStringData, which points at the local array.
        medium.field_type = FT_WCHAR;
        medium.pwStringData = value;
        EXPECT_EQ(fields->AddField(name, &medium), S_OK);
        ULONG count = 0;
        EXPECT_EQ(fields->GetFieldCount(&count), S_OK);
        EXPECT_EQ(count, 1u);

        // From here on the objects are only created, not called, so EXPECT is enough; the two
        // above needed ASSERT because their pointers are used at once.
        ComPtr<IAppHosting> hosting;
        EXPECT_EQ(create(CLSID_AppHosting, hosting), S_OK);
        ComPtr<ISignatureDraw> draw;
        EXPECT_EQ(create(CLSID_SignatureDraw, draw), S_OK);

        // A ProgID leads to its class through "CurVer".
        CLSID byProgId{};
        EXPECT_EQ(CLSIDFromProgID(u"Fields.Fields", &byProgId), S_OK);
        EXPECT_EQ(byProgId, CLSID_Fields);

        ComPtr<IEnumCertificate> certificates;
        EXPECT_EQ(create(CLSID_EnumCertificate, certificates), S_OK);
        ComPtr<ICertificate> certificate;
        EXPECT_EQ(create(CLSID_Certificate, certificate), S_OK);
        ComPtr<ISignatureStorage> storage;
        EXPECT_EQ(create(CLSID_SignatureStorage, storage), S_OK);
        ComPtr<ISignatureData> signatureData;
        EXPECT_EQ(create(CLSID_SignatureData, signatureData), S_OK);
    }
    CoUninitialize();

    // Unregistering comes after the objects are gone, and the second dump shows what the three
    // modules leave behind.
    for (const char* module : kModules)
        ASSERT_EQ(runProgram({CORVANE_REGSVR32, "/s", "/u", modulePath(module)}).exitCode, 0) << module;
    expectGolden(classesRoot(), "unregistered.txt");
}

} // namespace
