// Mail composers for tests. RecordingMailClient puts an `xdg-email` of its own ahead of the others on
// PATH: it records the arguments of each call and exits with the status the test chooses. NoMailClient
// leaves PATH with no composer at all. Each puts PATH back when it goes.
#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

class RecordingMailClient {
public:
    explicit RecordingMailClient(int exitStatus = 0);
    ~RecordingMailClient();
    RecordingMailClient(const RecordingMailClient&) = delete;
    RecordingMailClient& operator=(const RecordingMailClient&) = delete;

    void SetExitStatus(int status);
    int Calls() const;
    // The arguments of the last call, each as it arrived.
    std::vector<std::string> LastArguments() const;

private:
    std::string folder_;
    std::string oldPath_;
};

class NoMailClient {
public:
    NoMailClient();
    ~NoMailClient();
    NoMailClient(const NoMailClient&) = delete;
    NoMailClient& operator=(const NoMailClient&) = delete;

private:
    std::string oldPath_;
};

} // namespace corvane::testing
