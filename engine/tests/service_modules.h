// Test support: registers the built signature servers in the test's own registry, as their installer
// does, so the engine creates their objects by class id.
#pragma once

#include "corvane/engine/security_context.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvane::engine::testing {

// Loads the module from the build's services folder and runs its DllRegisterServer.
void RegisterServiceModule(const char* moduleName);

// COM initialised on the test's thread for the fixture's life.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// An error-and-security context whose Security object holds a session key, so enciphered items work.
class SecuredContextTest : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ISecurity* Security();

    std::unique_ptr<CSecurityContext> context;
};

} // namespace corvane::engine::testing
