// A local server's registration from its document template's strings, written the same each time and
// removed without a trace, and the switches it is started with.
#include "corvane/base/registry_text.h"
#include "corvane/base/strings.h"
#include "corvane/ole/template_server.h"
#include "corvane/ui/doc_template.h"

#include <gtest/gtest.h>

namespace {

// The seven parts between the line feeds serve different entries: "SampleDoc", the third, comes
// back under AuxUserType\2, "Sample.Document", the sixth, as the ProgID, and "Sample for Tests",
// the last, as the name of the class. The second part is empty and still has to be there, or the
// later ones would move up by one.
constexpr corvane::StringResource kStrings[] = {
    {300, "Sample\n\nSampleDoc\nSample Files (*.smp)\n.smp\nSample.Document\nSample for Tests"},
};
const corvane::StringTable strings(kStrings);

constexpr CLSID kSampleClass{0x5E1A0C20, 0x7B2D, 0x4C3E, {0x9F, 0x40, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6}};

// Exports HKEY_CLASSES_ROOT as text and puts "<program>" in place of the test program's own path,
// so that the expected text holds wherever the tests were built.
std::string classesRoot() {
    std::string text;
    EXPECT_EQ(corvane::exportRegistry(HKEY_CLASSES_ROOT, nullptr, text), ERROR_SUCCESS);
    const auto program = *corvane::modulePath(corvane::programModule());
    // The search starts again at the front after a replacement. It comes to an end because the
    // replacement does not contain the path.
    for (size_t at; (at = text.find(program)) != std::string::npos;)
        text.replace(at, program.size(), "<program>");
    return text;
}

TEST(TemplateServerTest, RegistersTheTemplatesClassAsLocalServerAndRemovesIt) {
    CDocTemplate docTemplate(300, nullptr, nullptr, nullptr);
    COleTemplateServer server;
    server.ConnectTemplate(kSampleClass, &docTemplate, TRUE);
    HKEY classes = nullptr;
    // CLSID and a foreign extension exist before the snapshot is taken, so the last comparison
    // also shows that unregistering leaves the shared parent key and another program's entry
    // alone.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID", &classes), ERROR_SUCCESS);
    RegCloseKey(classes);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".other", REG_SZ, "Other.Document", 0), ERROR_SUCCESS);
    const std::string before = classesRoot();

    ASSERT_TRUE(server.UpdateRegistry(OAT_INPLACE_SERVER));
    const std::string registered = classesRoot();
    // The whole hive is compared, so a key too many fails as well as a missing one. There is no
    // .smp entry in it, which is why the test sets that one itself further down.
    EXPECT_EQ(registered, R"([HKEY_CLASSES_ROOT]
[HKEY_CLASSES_ROOT\.other]
@="Other.Document"
[HKEY_CLASSES_ROOT\CLSID]
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}]
@="Sample for Tests"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\AuxUserType]
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\AuxUserType\2]
@="SampleDoc"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\AuxUserType\3]
@="Sample"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\DefaultIcon]
@="<program>,1"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\Insertable]
@=""
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\LocalServer32]
@="\"<program>\""
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\ProgID]
@="Sample.Document"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\Verb]
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\Verb\0]
@="&Edit,0,2"
[HKEY_CLASSES_ROOT\CLSID\{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}\Verb\1]
@="&Open,0,2"
[HKEY_CLASSES_ROOT\Sample.Document]
@="Sample for Tests"
[HKEY_CLASSES_ROOT\Sample.Document\CLSID]
@="{5E1A0C20-7B2D-4C3E-9F40-5162738495A6}"
[HKEY_CLASSES_ROOT\Sample.Document\Insertable]
@=""
)");
    ASSERT_TRUE(server.UpdateRegistry(OAT_INPLACE_SERVER));
    EXPECT_EQ(classesRoot(), registered) << "registering twice leaves the same keys";

    // The extension goes only while it names this file type.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".smp", REG_SZ, "Sample.Document", 0), ERROR_SUCCESS);
    // Two calls share the clean-up, and the comparison with `before` holds only if together they
    // remove .smp, Sample.Document and the class's key with its subkeys.
    server.UnregisterShellFileTypes();
    ASSERT_TRUE(server.Unregister());
    EXPECT_EQ(classesRoot(), before);
}

TEST(TemplateServerTest, SwitchesSayWhoStartedTheProgram) {
    struct Case {
        std::vector<std::string> arguments;
        BOOL embedded;
        BOOL automated;
        int command;
    };
    // A switch may start with "/" or "-" and be written in any case. In the last row a bare word,
    // a file name and a lone "/" set no flag and leave the command at FileNew.
    const Case cases[] = {
        {{}, FALSE, FALSE, CCommandLineInfo::FileNew},
        {{"/Embedding"}, TRUE, FALSE, CCommandLineInfo::FileNew},
        {{"-embedding"}, TRUE, FALSE, CCommandLineInfo::FileNew},
        {{"/Automation"}, FALSE, TRUE, CCommandLineInfo::FileNew},
        {{"/Unregister"}, FALSE, FALSE, CCommandLineInfo::AppUnregister},
        {{"-UNREGSERVER"}, FALSE, FALSE, CCommandLineInfo::AppUnregister},
        {{"Embedding", "book.xls", "/"}, FALSE, FALSE, CCommandLineInfo::FileNew},
    };
    for (const auto& test : cases) {
        // A new object for each row, since a flag set by one row would otherwise carry over into
        // the next.
        CCommandLineInfo info;
        info.ParseArguments(test.arguments);
        const std::string named = test.arguments.empty() ? "(none)" : test.arguments[0];
        EXPECT_EQ(info.m_bRunEmbedded, test.embedded) << named;
        EXPECT_EQ(info.m_bRunAutomated, test.automated) << named;
        EXPECT_EQ(info.m_nShellCommand, test.command) << named;
    }
}

} // namespace
