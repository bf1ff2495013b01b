/*
 * Checks the Windows-style module calls and the string tables on Linux. The program's own path is
 * compared with /proc/self/exe, and a sample plugin is found through CORVANE_LIBRARY_PATH, loaded,
 * called and freed. The string tests then show that program and plugin can use the same id for
 * different texts. Both plugin tests set the search path themselves before loading, so neither
 * depends on the other.
 */
#include "corvane/base/last_error.h"
#include "corvane/base/module.h"
#include "corvane/base/strings.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr corvane::StringResource kStrings[] = {
    {1, "program text"},
    {61698, "Date"},
    {61711, "Getting Processor Serial Number failed ( Step 1)"},
    {8, "Caf\u00e9 \u20ac"},
};
// No test names this object: constructing it at start-up is what makes the texts above available
// to findString and loadString.
const corvane::StringTable strings(kStrings);

TEST(Module, TheProgramsOwnPathAndFolder) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    char path[MAX_PATH];
    ASSERT_EQ(GetModuleFileNameA(nullptr, path, MAX_PATH), self.size());
    EXPECT_EQ(std::string(path), self);
    EXPECT_EQ(corvane::moduleFolder(nullptr), fs::path(self).parent_path().string());
    EXPECT_EQ(corvane::modulePath(corvane::programModule()), self);

    // Five bytes take four characters and the NUL. A cut path returns the whole buffer size, so a
    // result equal to the size means the path did not fit.
    char cut[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(cut), self.substr(0, 4));
}

TEST(Module, LibrariesLoadByTheirWindowsNames) {
    // The list is separated by colons, and a folder that does not exist is passed over.
    setenv("CORVANE_LIBRARY_PATH", "/nonexistent:" SAMPLE_PLUGIN_DIR, 1);
    const HMODULE plugin = LoadLibraryA("SamplePlugin.dll"); // found as libsampleplugin.so
    ASSERT_NE(plugin, nullptr);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(plugin, path, MAX_PATH), 0u);
    EXPECT_EQ(std::string(path), fs::canonical(SAMPLE_PLUGIN_DIR "/libsampleplugin.so").string());

    const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(plugin, "samplePluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(plugin, "noSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // A path with backslashes and the wrong case names the same module; each load is counted.
    const std::string other = std::string(SAMPLE_PLUGIN_DIR) + "\\LIBSAMPLEPLUGIN.SO";
    // The count is now two. The first free leaves one, so the function is still found; the second
    // brings it to zero, and a third has nothing to free.
    EXPECT_EQ(LoadLibraryA(other.c_str()), plugin);
    EXPECT_TRUE(FreeLibrary(plugin));
    EXPECT_NE(GetProcAddress(plugin, "samplePluginAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(plugin));
    EXPECT_FALSE(FreeLibrary(plugin));
    // The last free unmaps the library, except in a sanitizer build, whose leak reports name its code.
    void* mapped = dlopen(SAMPLE_PLUGIN_DIR "/libsampleplugin.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(mapped != nullptr, corvane::freedModulesStayMapped());
    // RTLD_NOLOAD maps nothing new, but a handle it returns still holds a reference that has to be
    // given back.
    if (mapped)
        dlclose(mapped);

    EXPECT_EQ(LoadLibraryA("clientid.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(StringTables, EachModuleReadsItsOwnTexts) {
    EXPECT_EQ(corvane::findString(corvane::programModule(), 1), "program text");
    EXPECT_EQ(corvane::loadString(61711), "Getting Processor Serial Number failed ( Step 1)");
    EXPECT_EQ(corvane::loadString(8), "Caf\xE9 \x80"); // handed out in the ANSI code page
    EXPECT_EQ(corvane::findString(corvane::programModule(), 4242), std::nullopt);
    // For an unknown id findString returns no value, while loadString gives an empty text.
    EXPECT_EQ(corvane::loadString(4242), "");

    // The plugin uses id 1 for a text of its own.
    setenv("CORVANE_LIBRARY_PATH", SAMPLE_PLUGIN_DIR, 1);
    const HMODULE plugin = LoadLibraryA("SamplePlugin.dll");
    ASSERT_NE(plugin, nullptr);
    const auto pluginText = reinterpret_cast<const char* (*)()>(GetProcAddress(plugin, "samplePluginText"));
    ASSERT_NE(pluginText, nullptr);
    EXPECT_STREQ(pluginText(), "plugin text");
    // Asked while the plugin is still loaded, so its own id 1 must not hide the program's.
    EXPECT_EQ(corvane::loadString(1), "program text");
    FreeLibrary(plugin);
}

} // namespace
