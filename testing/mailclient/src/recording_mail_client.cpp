/*
 * Stands in for the desktop's mail composer by changing PATH for the whole process: one class puts
 * a folder with a generated shell script first, the other leaves PATH naming a new, empty folder.
 * The script writes its calls and arguments to files in its folder, and the accessors read those
 * files back. Destruction restores the PATH found at construction, so objects that overlap must go
 * in reverse order.
 */
#include "corvane/testing/recording_mail_client.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;

std::string NewFolder(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp ? tmp : "/tmp") / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp writes the real name over the X's in place, so pattern is the folder's path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no folder for the mail client");
    return pattern;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts `folder` ahead of PATH (or in its place); the old PATH is handed back.
std::string ReplacePath(const std::string& folder, bool keepRest) {
    const char* path = std::getenv("PATH");
    std::string old = path ? path : "";
    setenv("PATH", keepRest && !old.empty() ? (folder + ":" + old).c_str() : folder.c_str(), 1);
    return old;
}

} // namespace

RecordingMailClient::RecordingMailClient(int exitStatus) : folder_(NewFolder("mail-client")) {
    SetExitStatus(exitStatus);
    oldPath_ = ReplacePath(folder_, true);
}

RecordingMailClient::~RecordingMailClient() {
    setenv("PATH", oldPath_.c_str(), 1);
}

void RecordingMailClient::SetExitStatus(int status) {
    // Each argument ends with a NUL, so any text an argument holds is recorded as it came.
    const fs::path script = fs::path(folder_) / "xdg-email";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable. Each run appends to calls but overwrites arguments.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "cd '" << folder_ << "' || exit 99\n"
                          << "printf x >> calls\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > arguments\n"
                          << "exit " << status << "\n";
    fs::permissions(script, fs::perms::owner_all);
}

int RecordingMailClient::Calls() const {
    // Each run adds one x, so three runs give size 3; before the first run the missing file reads
    // as empty, giving 0.
    return int(ReadWhole(fs::path(folder_) / "calls").size());
}

std::vector<std::string> RecordingMailClient::LastArguments() const {
    const std::string recorded = ReadWhole(fs::path(folder_) / "arguments");
    std::vector<std::string> arguments;
    size_t start = 0;
    // Cutting at each NUL keeps empty arguments: "a", NUL, NUL yields "a" and "".
    for (size_t end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(recorded.substr(start, end - start));
    return arguments;
}

NoMailClient::NoMailClient() : oldPath_(ReplacePath(NewFolder("no-mail-client"), false)) {}

NoMailClient::~NoMailClient() {
    setenv("PATH", oldPath_.c_str(), 1);
}

} // namespace corvane::testing
