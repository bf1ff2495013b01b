// Test support: registers the built signature servers in the test's own registry, as their installer
// does, so the engine creates their objects by class id.
#pragma once

#include <gtest/gtest.h>

namespace corvane::engine::testing {

// Loads the module from the build's services folder and runs its DllRegisterServer.
void RegisterServiceModule(const char* moduleName);

// COM initialised on the test's thread for the fixture's life.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace corvane::engine::testing
