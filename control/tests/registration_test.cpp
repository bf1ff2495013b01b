// Tovek.ocx registers and unregisters through regsvr32 in the test's own registry: the keys of its control
// and page classes, its type library, the inkmark file types, the shell's page and the sound events,
// compared with a golden dump.
#include "corvane/base/module.h"
#include "golden.h"
#include "program.h"

#include <gtest/gtest.h>

namespace {

using corvane::services::testing::runProgram;

// Both hives the registration touches, as text, with the module's folder written as "<modules>".
std::string registryDump() {
    std::string text;
    for (const char* hive : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"}) {
        const auto dump = runProgram({CORVANE_REG, "dump", hive});
        EXPECT_EQ(dump.exitCode, 0) << hive;
        text += dump.output;
    }
    const std::string path = CORVANE_TOVEK;
    const std::string folder = path.substr(0, path.find_last_of('/'));
    for (size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "<modules>");
    return text;
}

// The dump without the keys that stay behind as parents of what went (each alone on its line).
std::string withoutParents(std::string text) {
    for (const char* parent :
         {"[HKEY_CLASSES_ROOT\\CLSID]\n", "[HKEY_CLASSES_ROOT\\TypeLib]\n",
          "[HKEY_CURRENT_USER\\AppEvents]\n", "[HKEY_CURRENT_USER\\AppEvents\\EventLabels]\n",
          "[HKEY_CURRENT_USER\\AppEvents\\Schemes]\n", "[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps]\n"})
        if (const size_t at = text.find(parent); at != std::string::npos)
            text.erase(at, std::string(parent).size());
    return text;
}

void expectGolden(const std::string& text, const std::string& name) {
    corvane::services::testing::expectGolden(text, CORVANE_GOLDEN_DIR, name);
}

int regsvr32(std::initializer_list<std::string> options) {
    std::vector<std::string> arguments{CORVANE_REGSVR32};
    arguments.insert(arguments.end(), options);
    arguments.push_back(CORVANE_TOVEK);
    return runProgram(arguments).exitCode;
}

TEST(Registration, WritesTheStandardKeysTheSameEachTimeAndRemovesThem) {
    const std::string before = registryDump();
    ASSERT_EQ(regsvr32({"/s"}), 0);
    const std::string registered = registryDump();
    expectGolden(registered, "registered.txt");
    ASSERT_EQ(regsvr32({"/s"}), 0);
    EXPECT_EQ(registryDump(), registered) << "registering twice leaves the same keys";
    ASSERT_EQ(regsvr32({"/s", "/u"}), 0);
    EXPECT_EQ(withoutParents(registryDump()), withoutParents(before));
}

TEST(Registration, WithoutTheEventLabelsKeyUnregisteringFails) {
    ASSERT_EQ(regsvr32({"/s"}), 0);
    ASSERT_EQ(runProgram({CORVANE_REG, "delete", "HKCU\\AppEvents\\EventLabels"}).exitCode, 0);
    EXPECT_EQ(regsvr32({"/s", "/u"}), 5) << "the entry point failed";
    HMODULE module = LoadLibraryA(CORVANE_TOVEK);
    ASSERT_NE(module, nullptr);
    auto unregisterServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllUnregisterServer"));
    ASSERT_NE(unregisterServer, nullptr);
    EXPECT_EQ(unregisterServer(), HRESULT(0x80040201)) << "SELFREG_E_CLASS";
    FreeLibrary(module);
}

// The control reads no smart card: it needs no card library, and exports only its four entry points.
TEST(Registration, TheModuleNeedsNoCardLibrary) {
    const auto dynamic = runProgram({"readelf", "-d", "-W", CORVANE_TOVEK});
    ASSERT_EQ(dynamic.exitCode, 0);
    EXPECT_NE(dynamic.output.find("(NEEDED)"), std::string::npos);
    EXPECT_EQ(dynamic.output.find("kestrin32"), std::string::npos) << dynamic.output;
    const auto symbols = runProgram({"readelf", "--dyn-syms", "-W", CORVANE_TOVEK});
    for (const char* entry :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(symbols.output.find(entry), std::string::npos) << entry;
    EXPECT_EQ(symbols.output.find("CVexelCtrl"), std::string::npos) << "the classes stay inside the module";
}

} // namespace
