// What the shared library offers by name: the serial port classes, the Argus 210 C interface and the serial
// readers, but not the Windows port and the reader layers under the Argus 210.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(SerialExports, ByName) {
    void* library = dlopen(KESTRIN32_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const char* exported[] = {
        "Argus210_Open",
        "Argus210_Close",
        "Argus210_Reset",
        "Argus210_SetLED",
        "Argus210_isCardInserted",
        "Argus210_ReadByte",
        "Argus210_WriteByte",
        "Argus210_ReadBuffer",
        "Argus210_WriteBuffer",
        "_ZTV5RS232",       // RS232's virtual table
        "_ZN5RS2324ReadEl", // RS232::Read(long)
        "_ZN5RS23212ReadSettingsER8Settings",
        "_ZN8Settings6AdjustEliiiiiiii", // Settings::Adjust
        "_ZTV7T0_Card",
        "_ZN7T0_Card5is310Ev",
        "_ZTV17CSCReaderArgus210",
        "_ZTV17CSCReaderReflex60",
        "_ZN17CSCReaderReflex6013GetDeviceNameEv",
    };
    for (const char* name : exported)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    const char* hidden[] = {"_ZTV11WindowsPort", "_ZTV12SerialReader", "_ZTV15SmartcardReader",
                            "_ZTV8Argus210"};
    for (const char* name : hidden)
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

} // namespace
