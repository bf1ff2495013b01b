/*
 * Runs softhsm2-util to prepare a token store and fill it with labelled tokens. Start must come
 * first, because it points SOFTHSM2_CONF at a private folder and the tool inherits that setting;
 * InitToken then makes a token and finds its serial number in the tool's listing.
 */
#include "softhsm_tokens.h"

#include "program.h"
#include "token_fixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::engine::testing {

namespace {

constexpr const char* kTool = "softhsm2-util";
// Its presence stands for the module being registered with p11-kit; the tool alone is not enough.
constexpr const char* kModuleConfig = "/usr/share/p11-kit/modules/softhsm2.module";

std::string Trimmed(const std::string& text) {
    // Only spaces are cut, and a text of nothing but spaces gives an empty string.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The value after "name:" on a line of softhsm2-util's listing, trimmed.
std::string ValueOf(const std::string& line) {
    const size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : Trimmed(line.substr(colon + 1));
}

} // namespace

std::unique_ptr<SoftHsm> SoftHsm::Start(std::string* error) {
    if (corvane::services::testing::runProgram({kTool, "--version"}).exitCode != 0 ||
        !std::filesystem::exists(kModuleConfig)) {
        *error = "SoftHSM2 is not installed (softhsm2-util and its p11-kit module); run scripts/install-deps";
        return nullptr;
    }
    const std::string folder = TempFolder() + "/softhsm";
    std::filesystem::create_directories(folder + "/tokens");
    const std::string config = folder + "/softhsm2.conf";
    std::ofstream(config) << "directories.tokendir = " << folder << "/tokens\n"
                          << "objectstore.backend = file\n"
                          << "log.level = ERROR\n";
    // Replaces any earlier setting for the whole process.
    setenv("SOFTHSM2_CONF", config.c_str(), 1);
    return std::unique_ptr<SoftHsm>(new SoftHsm);
}

std::string SoftHsm::InitToken(const std::string& label, std::string* error) {
    // The tool picks a free slot itself, so the serial has to be looked up by label.
    const auto made = corvane::services::testing::runProgram(
        {kTool, "--init-token", "--free", "--label", label, "--so-pin", "12345678", "--pin", "12345678"});
    if (made.exitCode != 0) {
        *error = made.output;
        return {};
    }
    const auto slots = corvane::services::testing::runProgram({kTool, "--show-slots"});
    std::istringstream lines(slots.output);
    std::string serial;
    // A token's serial is listed before its label, so the last serial seen belongs to the label
    // that matches.
    for (std::string line; std::getline(lines, line);) {
        const std::string name = Trimmed(line.substr(0, line.find(':')));
        if (name == "Serial number")
            serial = ValueOf(line);
        else if (name == "Label" && ValueOf(line) == label)
            return serial;
    }
    *error = "no token labelled " + label + " in:\n" + slots.output;
    return {};
}

} // namespace corvane::engine::testing
