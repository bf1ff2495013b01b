// inkmark: the engine's own roads from the command line, headless, so that checks outside the test suite
// can walk them on files the tests never saw:
//   inkmark issuer --master-keys DIR --out DIR NAME
//   inkmark create --font FONT.ttf --name TEXT --email TEXT --password-file FILE OUT.dmk
//   inkmark sign INKMARK.dmk --password-file FILE TEXT STATE
//   inkmark verify STATE TEXT
//   inkmark show FILE
// Exits 0 when done, 1 when the engine refused or failed (its message printed), 2 on wrong arguments.
#include "commands.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "headless_runner.h"
#include "signature_servers.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace corvane::inkmark;

constexpr const char* kUsageText =
    "usage: inkmark issuer --master-keys DIR --out DIR NAME\n"
    "       inkmark create --font FONT.ttf --name TEXT --email TEXT --password-file FILE OUT.dmk\n"
    "       inkmark sign INKMARK.dmk --password-file FILE TEXT STATE\n"
    "       inkmark verify STATE TEXT\n"
    "       inkmark show FILE\n";

// A command's options (each "--name value") and operands, in ANSI; nothing when an argument is not an
// option of the command, lacks its value, or cannot be written in the ANSI code page.
struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> operands;
};

std::optional<Arguments> Parse(int argc, char** argv, const std::vector<std::string>& optionNames) {
    Arguments parsed;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool isOption = argument.starts_with("--");
        if (isOption &&
            (i + 1 >= argc ||
             std::find(optionNames.begin(), optionNames.end(), argument.substr(2)) == optionNames.end() ||
             parsed.options.count(argument.substr(2))))
            return std::nullopt;
        const std::optional<std::string> ansi = corvane::utf8ToAnsi(isOption ? argv[i + 1] : argument);
        if (!ansi)
            return std::nullopt;
        if (isOption)
            parsed.options[argument.substr(2)] = *ansi, ++i;
        else
            parsed.operands.push_back(*ansi);
    }
    if (parsed.options.size() != optionNames.size())
        return std::nullopt;
    return parsed;
}

int Usage() {
    std::fputs(kUsageText, stderr);
    return kUsage;
}

// The password file's first line; a file that cannot be read is reported.
bool Password(const std::string& path, std::string* password) {
    if (ReadPassword(path, password))
        return true;
    PrintError("The password file " + path + " cannot be read.");
    return false;
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "issuer") {
        const auto args = Parse(argc, argv, {"master-keys", "out"});
        if (!args || args->operands.size() != 1)
            return Usage();
        return MakeIssuer(args->options.at("master-keys"), args->options.at("out"), args->operands[0]);
    }
    if (command == "create") {
        const auto args = Parse(argc, argv, {"font", "name", "email", "password-file"});
        std::string password;
        if (!args || args->operands.size() != 1)
            return Usage();
        if (!Password(args->options.at("password-file"), &password))
            return kUsage;
        return CreateInkmark(args->options.at("font"), args->options.at("name"), args->options.at("email"),
                             password, args->operands[0]);
    }
    if (command == "sign") {
        const auto args = Parse(argc, argv, {"password-file"});
        std::string password;
        if (!args || args->operands.size() != 3)
            return Usage();
        if (!Password(args->options.at("password-file"), &password))
            return kUsage;
        return SignTextFile(args->operands[0], password, args->operands[1], args->operands[2]);
    }
    if (command == "verify") {
        const auto args = Parse(argc, argv, {});
        if (!args || args->operands.size() != 2)
            return Usage();
        return VerifyTextFile(args->operands[0], args->operands[1]);
    }
    if (command == "show") {
        const auto args = Parse(argc, argv, {});
        if (!args || args->operands.size() != 1)
            return Usage();
        return ShowFile(args->operands[0]);
    }
    return Usage();
}

} // namespace

namespace corvane::inkmark {

bool ReadPassword(const std::string& path, std::string* password) {
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, *password))
        return false;
    if (!password->empty() && password->back() == '\r')
        password->pop_back();
    return true;
}

} // namespace corvane::inkmark

int main(int argc, char** argv) {
    // No display is needed or used: dialogs follow the command's script.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        PrintError("COM cannot be initialised.");
        return kFailed;
    }
    if (const std::string failure = corvane::inkmark::RegisterSignatureServers(); !failure.empty()) {
        PrintError(failure.c_str());
        CoUninitialize();
        return kFailed;
    }
    const int status = Run(argc, argv);
    CoUninitialize();
    return status;
}
