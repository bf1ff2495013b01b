// A fake CT-API driver: answers 90 00 to every command unless scripted otherwise.
#include "fake_driver.h"

using namespace corvane::vcard;

namespace {

// Plays a CT-API driver from the script: each export records its arguments and returns the
// scripted result, and CT_data also passes bytes in and out.
const bool g_defaults = [] {
    Script().SetDefault("CT_data", {0, {0x90, 0x00}, {}, {}});
    return true;
}();

} // namespace

FAKE_DRIVER_EXPORT int8_t CT_init(uint16_t ctn, uint16_t port) {
    return static_cast<int8_t>(Script().Take("CT_init", {ctn, port}).result);
}

FAKE_DRIVER_EXPORT int8_t CT_close(uint16_t ctn) {
    return static_cast<int8_t>(Script().Take("CT_close", {ctn}).result);
}

FAKE_DRIVER_EXPORT int8_t CT_data(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc,
                                  const uint8_t* command, uint16_t* lenr, uint8_t* response) {
    // The two addresses and the response room are recorded by value, before WriteAnswer's length
    // replaces *lenr. Exactly lenc command bytes are kept.
    const DriverAnswer answer =
        Script().Take("CT_data", {ctn, *dad, *sad, lenc, *lenr}, Bytes(command, command + lenc));
    *lenr = static_cast<uint16_t>(WriteAnswer(answer, response, *lenr));
    return static_cast<int8_t>(answer.result);
}

// Keeps the exports callable through the pointer types.
static_assert(std::is_same_v<decltype(&CT_init), corvane::drivers::CtInit>);
static_assert(std::is_same_v<decltype(&CT_close), corvane::drivers::CtClose>);
static_assert(std::is_same_v<decltype(&CT_data), corvane::drivers::CtData>);
