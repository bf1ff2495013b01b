// The cross-process tests' peer host (rot_peer_host) driven over its standard input, and the table
// look-ups they make.
#pragma once

#include "corvane/com/memory.h"
#include "corvane/com/moniker.h"
#include "corvane/testing/piped_child.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::testing {

class PeerHost {
public:
    PeerHost() : child_({PEER_HOST_PATH}) { EXPECT_EQ(child_.readLine(), "ready " + std::to_string(pid())); }

    pid_t pid() const { return child_.pid(); }
    std::string command(const std::string& text) {
        child_.writeLine(text);
        return child_.readLine();
    }
    // A command whose answer is read later, so that several hosts can work on theirs at once.
    void send(const std::string& text) { child_.writeLine(text); }
    std::string readLine() { return child_.readLine(); }
    void kill() { child_.kill(); }

private:
    PipedChild child_;
};

inline ComPtr<IMoniker> itemMoniker(const char16_t* name) {
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(CreateItemMoniker(u"!", name, moniker.put()), S_OK);
    return moniker;
}

inline ComPtr<IRunningObjectTable> runningObjects() {
    ComPtr<IRunningObjectTable> table;
    EXPECT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    return table;
}

// The display names EnumRunning lists; `listed` is what it answered.
inline std::vector<std::u16string> runningNames(HRESULT& listed) {
    std::vector<std::u16string> names;
    ComPtr<IEnumMoniker> monikers;
    listed = runningObjects()->EnumRunning(monikers.put());
    IMoniker* moniker = nullptr;
    while (monikers && monikers->Next(1, &moniker, nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        moniker->GetDisplayName(nullptr, nullptr, &name);
        names.emplace_back(name);
        CoTaskMemFree(name);
        moniker->Release();
    }
    return names;
}

inline std::vector<std::u16string> runningNames() {
    HRESULT listed = E_FAIL;
    auto names = runningNames(listed);
    EXPECT_EQ(listed, S_OK);
    return names;
}

} // namespace corvane::testing
