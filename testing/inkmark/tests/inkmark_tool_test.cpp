// The inkmark tool walks the engine's roads on files made at run time: an issuer under the test's own
// masters, an inkmark from a corpus signature's font, shown in text; wrong command lines exit 2 with the
// usage, and every failure prints the engine's message.
#include "corvane/signature_corpus/corpus.h"
#include "corvane/x509testing/command.h"
#include "service_modules.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using corvane::engine::testing::ComTest;
using corvane::engine::testing::RegisterServiceModule;
using corvane::x509testing::runCommand;

constexpr const char* kUsage =
    "usage: inkmark issuer --master-keys DIR --out DIR NAME\n"
    "       inkmark create --font FONT.ttf --name TEXT --email TEXT --password-file FILE OUT.dmk\n"
    "       inkmark show FILE\n";

class InkmarkTool : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        for (const char* module : {"AmbrFields.dll", "AmbrCertificates.dll", "AmbrIS.dll"})
            RegisterServiceModule(module);
        work = fs::path(std::getenv("TMPDIR")) / "tool";
        keys = work / "master-keys";
        fs::create_directories(keys);
        const fs::path masters = work / "test.masters";
        ASSERT_EQ(runCommand({CORVANE_MAKE_MASTERS, masters.string(), keys.string()}).exitCode, 0);
        setenv("CORVANE_MASTERS", masters.c_str(), 1);
        const fs::path runtime = work / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        passwordFile = work / "password";
        std::ofstream(passwordFile) << "Secret 1\n";
    }

    static corvane::x509testing::CommandResult Tool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), CORVANE_INKMARK);
        return runCommand(arguments);
    }

    // A signature font as the editor builds it: a corpus image through corvane-bmp2ttf.
    fs::path CorpusFont() {
        for (const fs::path& image : corvane::corpus::GenerateCorpus(work / "corpus")) {
            const fs::path font = work / (image.stem().string() + ".ttf");
            if (runCommand({CORVANE_BMP2TTF, image.string(), font.string()}).exitCode == 0)
                return font;
        }
        ADD_FAILURE() << "no corpus image gave a font";
        return {};
    }

    fs::path work, keys, passwordFile;
};

TEST_F(InkmarkTool, IssuerThenCreateThenShow) {
    const fs::path font = CorpusFont();
    ASSERT_FALSE(font.empty());
    const fs::path dmk = work / "dana.dmk";
    const std::vector<std::string> create = {
        "create",           "--font",          font.string(),         "--name",    "Dana Signer", "--email",
        "dana@example.org", "--password-file", passwordFile.string(), dmk.string()};
    // Without an issuer the key file chooser has nothing to offer: the engine's cancel ends the creation.
    const auto withoutIssuer = Tool(create);
    EXPECT_EQ(withoutIssuer.exitCode, 1);
    EXPECT_EQ(withoutIssuer.output, "The inkmark was not created.\n");
    EXPECT_FALSE(fs::exists(dmk));

    const auto issuer = Tool({"issuer", "--master-keys", keys.string(), "--out", work.string(), "Alice"});
    ASSERT_EQ(issuer.exitCode, 0) << issuer.output;
    EXPECT_TRUE(fs::exists(work / "Alice.prk"));
    EXPECT_TRUE(fs::exists(work / "Alice.crf"));
    EXPECT_NE(issuer.output.find("Registry has been updated successfully"), std::string::npos)
        << issuer.output;

    const auto created = Tool(create);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    EXPECT_EQ(created.output, "Inkmark has been created successfully.\n");

    const auto shown = Tool({"show", dmk.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    for (const char* part :
         {"inkmark file, 9 records", "record 0: private key", "record 8: CSigShow", "signer: \"Dana Signer\"",
          "chain: 3", "1 Issuer's Corvane certificate: \"Alice\"",
          "2 Signer's Corvane certificate: \"Dana Signer\"", "tokens: 0", "events: 1"})
        EXPECT_NE(shown.output.find(part), std::string::npos) << part << "\n" << shown.output;
}

TEST_F(InkmarkTool, WrongArgumentsExitTwoAndFailuresPrintTheEnginesMessage) {
    const fs::path notAFont = work / "notes.ttf";
    std::ofstream(notAFont) << "not a font";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{}, 2, kUsage},
        {{"sing", "x.dmk"}, 2, kUsage},
        {{"show"}, 2, kUsage},
        {{"show", "a.dmk", "b.dmk"}, 2, kUsage},
        {{"issuer", "--out", "x", "Alice"}, 2, kUsage},
        {{"create", "--font", "f.ttf", "--name", "n", "--email", "e", "--colour", "red", "o.dmk"}, 2, kUsage},
        {{"create", "--font", "f.ttf", "--name", "n", "--email", "e", "--password-file",
          (work / "none").string(), "o.dmk"},
         2,
         "The password file " + (work / "none").string() + " cannot be read.\n"},
        {{"create", "--font", notAFont.string(), "--name", "n", "--email", "e", "--password-file",
          passwordFile.string(), (work / "o.dmk").string()},
         1,
         "The font " + notAFont.string() + " cannot be read as a TrueType font with a glyph.\n"},
        {{"show", (work / "missing.dmk").string()},
         1,
         "The file " + (work / "missing.dmk").string() + " cannot be read.\n"},
    };
    for (const auto& c : cases) {
        const auto run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << c.output;
        EXPECT_EQ(run.output, c.output);
    }
}

} // namespace
