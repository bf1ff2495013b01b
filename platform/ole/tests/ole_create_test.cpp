// Objects made from files: the class comes from the file's extension through the registry; a file
// without one, an extension no class takes, a cached presentation, and a class that cannot load files
// each give their own error and no object.
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/com/stream.h"
#include "corvane/ole/ole_create.h"
#include "sample_control.h"

#include <gtest/gtest.h>

namespace {

void setDefault(const char* key, const std::string& value) {
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), 0), ERROR_SUCCESS);
}

TEST(OleCreateFromFile, TheFilesExtensionNamesTheClass) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        SampleClasses classes;
        // The sample control persists in storages but loads no files.
        setDefault(".smp", "Sample.1");
        setDefault("Sample.1\\CLSID", corvane::guidToString(kSampleClass));
        corvane::ComPtr<ILockBytes> bytes;
        ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()), S_OK);
        corvane::ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(
                      bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
                  S_OK);
        const struct {
            const char16_t* file;
            DWORD render;
            HRESULT expected;
        } cases[] = {
            {u"/home/dana/readme", OLERENDER_NONE, MK_E_CANTOPENFILE},
            {u"/home/dana.d/readme", OLERENDER_NONE, MK_E_CANTOPENFILE},
            {u"/home/dana/a.nothing", OLERENDER_NONE, REGDB_E_CLASSNOTREG},
            {u"/home/dana/a.smp", OLERENDER_DRAW, OLE_E_STATIC},
            {u"/home/dana/a.SMP", OLERENDER_NONE, E_NOINTERFACE},
        };
        for (const auto& c : cases) {
            void* object = reinterpret_cast<void*>(1);
            EXPECT_EQ(OleCreateFromFile(CLSID_NULL, c.file, IID_IOleObject, c.render, nullptr, nullptr,
                                        storage.get(), &object),
                      c.expected)
                << corvane::wideToUtf8(c.file);
            EXPECT_EQ(object, nullptr);
        }
    }
    CoUninitialize();
}

} // namespace
