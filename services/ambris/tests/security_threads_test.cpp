// One Security object serving several threads at once: every call enciphers and deciphers exactly as the
// same call does alone, whether the threads bring the same password, different ones or none.
#include "security_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace corvane::services::testing;

namespace {

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 50;

struct Expected {
    const char16_t* password;
    Bytes enciphered;
};

// Runs kThreads threads of kCallsPerThread calls on `security`; call i of thread t uses
// `expected[(t + i) % expected.size()]`, enciphering on even calls and deciphering on odd ones. The number
// of calls whose result differed from the one made alone.
int differingCalls(ISecurity* security, const Bytes& plain, const std::vector<Expected>& expected) {
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                const Expected& e = expected[size_t(t + i) % expected.size()];
                const bool encipher = i % 2 == 0;
                const auto result = cipher(security, encipher, {encipher ? plain : e.enciphered}, e.password);
                if (result != std::vector<Bytes>{encipher ? e.enciphered : plain})
                    ++differing;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    return differing;
}

TEST_F(SecurityObject, OneObjectOnEightThreadsGivesTheSingleThreadedResults) {
    const auto keys = withKeys();
    ISecurity* security = keys.first.get();
    Bytes plain(700);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = BYTE(i * 7);
    std::vector<Expected> expected;
    for (const char16_t* password : {u"alpha", u"beta", u"gamma", static_cast<const char16_t*>(nullptr)})
        expected.push_back({password, cipher(security, true, {plain}, password).at(0)});

    EXPECT_EQ(differingCalls(security, plain, {expected[0]}), 0) << "one password on every thread";
    EXPECT_EQ(differingCalls(security, plain, expected), 0) << "different passwords and none";
}

} // namespace
