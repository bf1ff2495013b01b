// A fake "sdos32imp.dll": a card reset gives the scripted ATR, a command the answer 90 00, unless scripted
// otherwise.
#include "fake_driver.h"

using namespace corvane::vcard;
namespace drivers = corvane::drivers;

namespace {

// Plays the reader library from the script: each export records its call, then writes the scripted
// bytes within the caller's room and returns the scripted result. Only the message call has a
// default, so a reset with nothing queued succeeds with an ATR of length 0.
const bool g_defaults = [] {
    Script().SetDefault("SOSr_card_t0_message", {0, {0x90, 0x00}, {}, {}});
    return true;
}();

} // namespace

FAKE_DRIVER_EXPORT int16_t SOSr_card_reset(uint8_t* atr, uint16_t* length, uint16_t room) {
    // The room comes in by value and *length is output only, so the room is what the script
    // records.
    const DriverAnswer answer = Script().Take("SOSr_card_reset", {room});
    *length = static_cast<uint16_t>(WriteAnswer(answer, atr, room));
    return static_cast<int16_t>(answer.result);
}

FAKE_DRIVER_EXPORT int16_t SOSr_card_t0_init(const uint8_t* parameters) {
    // The parameter block is taken as exactly 4 bytes.
    return static_cast<int16_t>(
        Script().Take("SOSr_card_t0_init", {}, Bytes(parameters, parameters + 4)).result);
}

FAKE_DRIVER_EXPORT int16_t SOSr_card_t0_message(uint16_t* lenr, uint8_t* response, uint16_t room,
                                                const uint8_t* header, uint16_t dataLength,
                                                const uint8_t* data) {
    // The 5 header bytes and the data arrive apart and are recorded as one run: 2 data bytes make
    // 7. With dataLength 0 the header stands alone.
    Bytes bytes(header, header + 5);
    bytes.insert(bytes.end(), data, data + dataLength);
    const DriverAnswer answer = Script().Take("SOSr_card_t0_message", {room, dataLength}, std::move(bytes));
    *lenr = static_cast<uint16_t>(WriteAnswer(answer, response, room));
    return static_cast<int16_t>(answer.result);
}

FAKE_DRIVER_EXPORT int16_t SOSr_set_stop_timeout(int16_t value) {
    // Recorded only; no later call takes the value into account.
    return static_cast<int16_t>(Script().Take("SOSr_set_stop_timeout", {value}).result);
}

FAKE_DRIVER_EXPORT int16_t SOS_set_card_parameters(int16_t card, int16_t parameter, int16_t value) {
    return static_cast<int16_t>(Script().Take("SOS_set_card_parameters", {card, parameter, value}).result);
}

// Checks each export against the pointer type at compile time.
static_assert(std::is_same_v<decltype(&SOSr_card_reset), drivers::SosCardReset>);
static_assert(std::is_same_v<decltype(&SOSr_card_t0_init), drivers::SosCardT0Init>);
static_assert(std::is_same_v<decltype(&SOSr_card_t0_message), drivers::SosCardT0Message>);
static_assert(std::is_same_v<decltype(&SOSr_set_stop_timeout), drivers::SosSetStopTimeout>);
static_assert(std::is_same_v<decltype(&SOS_set_card_parameters), drivers::SosSetCardParameters>);
