// A shared object for the module tests: exports two functions and has a string table of its own.
#include "corvane/base/strings.h"

namespace {
constexpr corvane::StringResource kStrings[] = {{1, "plugin text"}};
const corvane::StringTable strings(kStrings);
} // namespace

extern "C" int samplePluginAnswer() {
    return 42;
}

extern "C" const char* samplePluginText() {
    static const std::string text = corvane::loadString(1);
    return text.c_str();
}
