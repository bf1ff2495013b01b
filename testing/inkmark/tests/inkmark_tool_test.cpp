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

// Must match the tool's own usage text to the letter, because the tests compare the whole output
// with it.
constexpr const char* kUsage =
    "usage: inkmark issuer --master-keys DIR --out DIR NAME\n"
    "       inkmark create --font FONT.ttf --name TEXT --email TEXT --password-file FILE OUT.dmk\n"
    "       inkmark sign INKMARK.dmk --password-file FILE TEXT STATE\n"
    "       inkmark verify STATE TEXT\n"
    "       inkmark show FILE\n";

// Gives each test a work folder with fresh masters, a private runtime folder and a password file,
// and runs the built tool as a separate process. What one run leaves for the next is therefore
// only what it wrote to files or the registry.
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
        // The masters and their keys are made before any tool runs, since the issuer command reads
        // the keys folder. An ASSERT in SetUp keeps the test body from running without them.
        ASSERT_EQ(runCommand({CORVANE_MAKE_MASTERS, masters.string(), keys.string()}).exitCode, 0);
        // The 1 replaces a value already set outside, so the test works with its own masters.
        setenv("CORVANE_MASTERS", masters.c_str(), 1);
        const fs::path runtime = work / "runtime";
        fs::create_directories(runtime);
        // The XDG base directory specification asks for a runtime folder that only its owner can
        // enter, mode 0700.
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        passwordFile = work / "password";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a tool reads it. ReadPassword drops the line end, leaving "Secret 1".
        std::ofstream(passwordFile) << "Secret 1\n";
    }

    // Runs the tool with the given arguments after its path. The output includes what goes to
    // stderr: the usage is printed there and the tests find it in `output`.
    static corvane::x509testing::CommandResult Tool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), CORVANE_INKMARK);
        return runCommand(arguments);
    }

    // A signature font as the editor builds it: a corpus image through corvane-bmp2ttf.
    fs::path CorpusFont() {
        // The first image that converts is enough; one that fails is skipped without failing the
        // test.
        for (const fs::path& image : corvane::corpus::GenerateCorpus(work / "corpus")) {
            const fs::path font = work / (image.stem().string() + ".ttf");
            if (runCommand({CORVANE_BMP2TTF, image.string(), font.string()}).exitCode == 0)
                return font;
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and an empty path tells the caller to stop.
        ADD_FAILURE() << "no corpus image gave a font";
        return {};
    }

    fs::path work, keys, passwordFile;
};

// One long walk in which each step uses the files of the steps before it: the font, the issuer,
// the inkmark, then the signed text's state. The steps cannot be reordered, and those that later
// ones need are checked with ASSERT.
TEST_F(InkmarkTool, IssuerCreateSignVerifyAndShow) {
    const fs::path font = CorpusFont();
    ASSERT_FALSE(font.empty());
    const fs::path dmk = work / "dana.dmk";
    const std::vector<std::string> create = {
        "create",           "--font",          font.string(),         "--name",    "Dana Signer", "--email",
        "dana@example.org", "--password-file", passwordFile.string(), dmk.string()};
    // Without an issuer the key file chooser has nothing to offer: the engine's cancel ends the creation.
    const auto withoutIssuer = Tool(create);
    // This has to run before the issuer is made: the same arguments succeed further down, so the
    // issuer is the only difference between the two runs.
    EXPECT_EQ(withoutIssuer.exitCode, 1);
    EXPECT_EQ(withoutIssuer.output, "The inkmark was not created.\n");
    EXPECT_FALSE(fs::exists(dmk));

    // The issuer's folder does not exist yet: the tool makes it, the owner's alone.
    const fs::path issuerFolder = work / "issuer";
    const auto issuer =
        Tool({"issuer", "--master-keys", keys.string(), "--out", issuerFolder.string(), "Alice"});
    ASSERT_EQ(issuer.exitCode, 0) << issuer.output;
    EXPECT_TRUE(fs::exists(issuerFolder / "Alice.prk"));
    EXPECT_TRUE(fs::exists(issuerFolder / "Alice.crf"));
    // The mask leaves out the set-id and sticky bits, so only the read, write and execute bits are
    // compared.
    EXPECT_EQ(fs::status(issuerFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(issuer.output.find("Registry has been updated successfully"), std::string::npos)
        << issuer.output;

    const auto created = Tool(create);
    ASSERT_EQ(created.exitCode, 0) << created.output;
    EXPECT_EQ(created.output, "Inkmark has been created successfully.\n");

    const auto shown = Tool({"show", dmk.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // Indexes start at 0, so nine records end at record 8 and a chain of three ends with the
    // signer at 2, below the issuer at 1. The name given to --name has to show up both in the
    // signer's certificate and in the user data.
    for (const char* part : {"inkmark file, 9 records", "record 0: private key", "record 8: CSigShow",
                             "signer certificate: \"Dana Signer\"", "user data: \"Dana Signer\"", "chain: 3",
                             "1 Issuer's Corvane certificate: \"Alice\"",
                             "2 Signer's Corvane certificate: \"Dana Signer\"", "tokens: 0", "events: 1"})
        EXPECT_NE(shown.output.find(part), std::string::npos) << part << "\n" << shown.output;

    // A letter longer than one piece, signed and verified; one byte changed and it no longer verifies.
    std::string letter = "Dear Ms Vos,\nplease find the contract attached. \u00c0 bient\u00f4t \u2014 D.\n";
    // Each added line carries the letter's size so far, so no two lines are alike. The loop ends
    // at 70000 bytes or a little more, and the state shown below then counts three piece
    // signatures.
    while (letter.size() < 70000)
        letter += "The parties agree to every clause above; clause " + std::to_string(letter.size()) + ".\n";
    const fs::path text = work / "letter.txt";
    const fs::path state = work / "letter.state";
    std::ofstream(text, std::ios::binary) << letter;
    const auto signedText =
        Tool({"sign", dmk.string(), "--password-file", passwordFile.string(), text.string(), state.string()});
    ASSERT_EQ(signedText.exitCode, 0) << signedText.output;
    const auto verified = Tool({"verify", state.string(), text.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_EQ(verified.output, "verified\n");

    std::string changed = letter;
    // Offset 40000 lies in the plain ASCII clauses, where flipping the lowest bit gives another
    // ASCII character. The file stays valid UTF-8, so ReadText accepts it and the refusal comes
    // from the signature check.
    changed[40000] ^= 0x01;
    const fs::path other = work / "changed.txt";
    std::ofstream(other, std::ios::binary) << changed;
    const auto refused = Tool({"verify", state.string(), other.string()});
    // Exit code 1, not 2: the state and the text could both be read, and it is the verification
    // that failed.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "not verified: The document, or what its inkmark shows, was changed after it was "
                              "signed, or its signatures are not this signer's.\n");

    const auto shownState = Tool({"show", state.string()});
    ASSERT_EQ(shownState.exitCode, 0) << shownState.output;
    for (const char* part : {"signed text's state", "chain: 3", "piece signatures: 3"})
        EXPECT_NE(shownState.output.find(part), std::string::npos) << part << "\n" << shownState.output;

    const fs::path wrongPassword = work / "wrong";
    std::ofstream(wrongPassword) << "Secret 2\n";
    const auto refusedSigning = Tool({"sign", dmk.string(), "--password-file", wrongPassword.string(),
                                      text.string(), (work / "other.state").string()});
    // The password file itself is readable, so this is an engine failure, exit 1. Only the
    // presence of a message is checked, not its wording.
    EXPECT_EQ(refusedSigning.exitCode, 1);
    EXPECT_FALSE(refusedSigning.output.empty());
    // SignTextFile returns before SaveState when signing fails, so no state file may appear.
    EXPECT_FALSE(fs::exists(work / "other.state"));

    // A text holding a NUL is refused with what is wrong with it, not as a fault of the security component.
    const fs::path withNul = work / "nul.txt";
    // The explicit length carries the text past its NUL: 8 characters, the NUL, 8 more and the
    // literal's own terminator make 18. Without it the string would end at "pay Dana".
    std::ofstream(withNul, std::ios::binary) << std::string("pay Dana\0 and Eve", 18);
    // NUL is valid UTF-8, so the text passes ReadText and the engine refuses it. The state path is
    // the earlier good one: signing fails before anything is saved, and the verification below
    // still needs that state.
    const auto refusedNul = Tool(
        {"sign", dmk.string(), "--password-file", passwordFile.string(), withNul.string(), state.string()});
    EXPECT_EQ(refusedNul.exitCode, 1);
    EXPECT_EQ(refusedNul.output, "The document's text holds a NUL character, which cannot be signed.\n");
    const auto refusedNulVerify = Tool({"verify", state.string(), withNul.string()});
    EXPECT_EQ(refusedNulVerify.exitCode, 1);
    EXPECT_EQ(refusedNulVerify.output,
              "not verified: The document's text holds a NUL character, which cannot be signed.\n");
}

TEST_F(InkmarkTool, WrongArgumentsExitTwoAndFailuresPrintTheEnginesMessage) {
    const fs::path notAFont = work / "notes.ttf";
    std::ofstream(notAFont) << "not a font";
    // Each row holds the arguments, the exit code and the complete output. Rows with the usage
    // text fail while the arguments are parsed, so names such as a.dmk need not exist. The later
    // rows depend on the order of the tool's checks: the password file is read before the font,
    // and the state before the text.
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
        {{"sign", "a.dmk", "--password-file", passwordFile.string(), "text"}, 2, kUsage},
        {{"verify", "state"}, 2, kUsage},
        {{"verify", notAFont.string(), "text"}, 2, "The state " + notAFont.string() + " cannot be read.\n"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the expected output in the message
    // tells which row it was.
    for (const auto& c : cases) {
        const auto run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << c.output;
        EXPECT_EQ(run.output, c.output);
    }
}

} // namespace
