// A fake "ase32.dll": reader handle 1, a T=0 card with handle 7, status words 90 00, timers at 1000, unless
// scripted otherwise. The card status record is written from the scripted bytes.
#include "fake_driver.h"

using namespace corvane::vcard;
namespace drivers = corvane::drivers;

namespace {

// Stands in for the card reader driver library: each export records its call in the library's
// script and plays back the answer queued for it, or else its default. The static initializer sets
// those defaults before a test calls in. An export hands Take its number arguments and input bytes
// first, then copies the answer's bytes and values to its out parameters and returns the scripted
// result. The exports keep no state of their own, so a handle given out by one is not checked by
// another. The assertions at the end tie the signatures to the types the callers use.
constexpr int kBlockLength = 7;

// Runs during static initialization; the bool exists only to give the lambda a place to run.
// Script() holds a function-local static, so the script is built on this first use.
const bool g_defaults = [] {
    Script().SetDefault("ASEReaderOpenByPort", {0, {}, {}, {1}});
    // The fields are result, bytes, length and values, so this gives protocol 1 and card handle 7.
    Script().SetDefault("ASECardPowerOn", {0, {}, {}, {1, 7}});
    Script().SetDefault("ASET0CardRead", {0, {0x90, 0x00}, {}, {}});
    Script().SetDefault("ASET0CardWrite", {0, {0x90, 0x00}, {}, {}});
    Script().SetDefault("ASET1CardTransact", {0, {0x90, 0x00}, {}, {}});
    Script().SetDefault("ASEGetTimeout", {0, {}, {}, {1000}});
    return true;
}();

// A T=0 answer: bytes before the last two are data, the last two the status word the driver puts in the
// block.
size_t FillBlock(const DriverAnswer& answer, uint8_t* block) {
    // With fewer than two bytes there is no status word: the block stays untouched and the data
    // length is 0. For 01 02 90 00 the length is 2, and 90 00 goes into block[0] and block[1].
    const size_t data = answer.bytes.size() >= 2 ? answer.bytes.size() - 2 : 0;
    if (answer.bytes.size() >= 2) {
        block[0] = answer.bytes[data];
        block[1] = answer.bytes[data + 1];
    }
    return data;
}

} // namespace

FAKE_DRIVER_EXPORT int32_t ASEReaderOpenByPort(const char* port, int32_t* reader) {
    // The port name is recorded as bytes without its terminating null, so it must be a
    // null-terminated string.
    const DriverAnswer answer =
        Script().Take("ASEReaderOpenByPort", {}, Bytes(port, port + std::strlen(port)));
    *reader = static_cast<int32_t>(Value(answer, 0, 1));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASEReaderClose(int32_t reader) {
    return static_cast<int32_t>(Script().Take("ASEReaderClose", {reader}).result);
}

FAKE_DRIVER_EXPORT int32_t ASEGetReadersCount(int32_t* count) {
    *count = 1;
    // The count is fixed at 1; a script can change only the result.
    return static_cast<int32_t>(Script().Take("ASEGetReadersCount", {}).result);
}

FAKE_DRIVER_EXPORT int32_t ASEEnumReaders() {
    return static_cast<int32_t>(Script().Take("ASEEnumReaders", {}).result);
}

FAKE_DRIVER_EXPORT int32_t ASEGetCardStatus(int32_t reader, int32_t which, uint8_t* status) {
    // No default is set for this function, so unless a test queues an answer, the status record
    // keeps what the caller had in it and the result is 0.
    const DriverAnswer answer = Script().Take("ASEGetCardStatus", {reader, which});
    WriteAnswer(answer, status, drivers::kAseStatusLength);
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASECardPowerOn(int32_t reader, int32_t voltage, int32_t reset, int32_t protocols,
                                          uint32_t* protocol, int32_t* card) {
    // Each out value falls back by itself: an answer with the single value 2 gives protocol 2 and
    // still card 7.
    const DriverAnswer answer = Script().Take("ASECardPowerOn", {reader, voltage, reset, protocols});
    *protocol = static_cast<uint32_t>(Value(answer, 0, 1));
    *card = static_cast<int32_t>(Value(answer, 1, 7));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASECardPowerOff(int32_t card) {
    return static_cast<int32_t>(Script().Take("ASECardPowerOff", {card}).result);
}

// The data bytes of the answer, at most the header's Le of them, go to the response; the count the driver
// reports may be scripted apart.
FAKE_DRIVER_EXPORT int32_t ASET0CardRead(int32_t card, uint8_t* block, uint8_t* response, int32_t* count) {
    // Recorded before FillBlock puts the status word over the first two bytes of the same block,
    // so the script keeps the header as the caller sent it.
    const DriverAnswer answer = Script().Take("ASET0CardRead", {card}, Bytes(block, block + kBlockLength));
    // Le 0 stands for 256 bytes, as in a short APDU.
    const size_t le = block[6] == 0 ? 256 : block[6];
    const size_t data = FillBlock(answer, block);
    std::copy_n(answer.bytes.begin(), std::min(data, le), response);
    *count = static_cast<int32_t>(answer.length.value_or(static_cast<long long>(data)));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASET0CardWrite(int32_t card, uint8_t* block, const uint8_t* data) {
    Bytes bytes(block, block + kBlockLength);
    // Null data is recorded as the bare header with a 0 as second argument. Otherwise block[6]
    // gives the number of data bytes appended, so a 3 there makes 10 recorded bytes.
    if (data)
        bytes.insert(bytes.end(), data, data + block[6]);
    const DriverAnswer answer = Script().Take("ASET0CardWrite", {card, data ? 1 : 0}, std::move(bytes));
    // Only the status word reaches the caller; data bytes scripted before it have nowhere to go
    // here.
    FillBlock(answer, block);
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASET1CardTransact(int32_t card, const uint8_t* block, const uint8_t* command,
                                             uint8_t* response, uint16_t* lenr) {
    // The block's second byte is the command length: with 5 there, the record is 2 + 5 = 7 bytes.
    Bytes bytes(block, block + 2);
    bytes.insert(bytes.end(), command, command + block[1]);
    // *lenr is the room for the response on entry and is recorded as such, before the reported
    // length replaces it.
    const DriverAnswer answer = Script().Take("ASET1CardTransact", {card, *lenr}, std::move(bytes));
    *lenr = static_cast<uint16_t>(WriteAnswer(answer, response, *lenr));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASEGetTimeout(int32_t reader, int32_t timer, int32_t* value) {
    const DriverAnswer answer = Script().Take("ASEGetTimeout", {reader, timer});
    *value = static_cast<int32_t>(Value(answer, 0, 1000));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t ASESetTimeout(int32_t reader, int32_t timer, int32_t value) {
    // The value is only recorded; ASEGetTimeout goes on answering from the script, not with what
    // was set here.
    return static_cast<int32_t>(Script().Take("ASESetTimeout", {reader, timer, value}).result);
}

// A signature that drifts from the pointer type fails to compile here, instead of misreading its
// arguments when called through that pointer.
static_assert(std::is_same_v<decltype(&ASEReaderOpenByPort), drivers::AseReaderOpenByPort>);
static_assert(std::is_same_v<decltype(&ASEReaderClose), drivers::AseReaderClose>);
static_assert(std::is_same_v<decltype(&ASEGetCardStatus), drivers::AseGetCardStatus>);
static_assert(std::is_same_v<decltype(&ASECardPowerOn), drivers::AseCardPowerOn>);
static_assert(std::is_same_v<decltype(&ASECardPowerOff), drivers::AseCardPowerOff>);
static_assert(std::is_same_v<decltype(&ASET0CardRead), drivers::AseT0CardRead>);
static_assert(std::is_same_v<decltype(&ASET0CardWrite), drivers::AseT0CardWrite>);
static_assert(std::is_same_v<decltype(&ASET1CardTransact), drivers::AseT1CardTransact>);
static_assert(std::is_same_v<decltype(&ASEGetTimeout), drivers::AseGetTimeout>);
static_assert(std::is_same_v<decltype(&ASESetTimeout), drivers::AseSetTimeout>);
