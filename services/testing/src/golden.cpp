/*
 * Goldens are written and read here by one function, so a test's comparing run and its updating
 * run share the same path.
 */
#include "golden.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace corvane::services::testing {

void expectGolden(const std::string& text, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    std::stringstream golden;
    // An unopenable golden reads as empty text.
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
}

} // namespace corvane::services::testing
