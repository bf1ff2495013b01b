// A fake IFD handler "SmtCom32.dll": capability records are written from the scripted bytes, the answer to a
// command is 90 00, unless scripted otherwise.
#include "fake_driver.h"

using namespace corvane::vcard;
namespace drivers = corvane::drivers;

namespace {

// Plays an IFD handler from the script: every export records its call through Take and returns the
// scripted result. Capability calls carry their bytes in a record that serves as both input and
// output, while IFD_Transmit uses separate buffers. Only IFD_Transmit has a default; the others
// answer result 0 with no bytes until a test queues something.
const bool g_defaults = [] {
    Script().SetDefault("IFD_Transmit", {0, {0x90, 0x00}, {}, {}});
    return true;
}();

Bytes ValueBytes(const drivers::CapabilityRecord* record) {
    // The length comes from the caller and may exceed the value array, so it is capped to keep the
    // copy inside the record.
    const size_t length = std::min<size_t>(record->length, drivers::kCapabilityRoom);
    return Bytes(record->value, record->value + length);
}

} // namespace

FAKE_DRIVER_EXPORT int32_t IFD_Get_Capabilities(uint32_t tag, drivers::CapabilityRecord* record) {
    // The incoming value is copied into the script before the answer overwrites the same record.
    const DriverAnswer answer = Script().Take("IFD_Get_Capabilities", {tag}, ValueBytes(record));
    record->length = static_cast<uint32_t>(WriteAnswer(answer, record->value, drivers::kCapabilityRoom));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t IFD_Set_Capabilities(uint32_t tag, drivers::CapabilityRecord* record) {
    return static_cast<int32_t>(
        Script().Take("IFD_Set_Capabilities", {tag, record->tag}, ValueBytes(record)).result);
}

FAKE_DRIVER_EXPORT int32_t IFD_Power_ICC(uint32_t action) {
    return static_cast<int32_t>(Script().Take("IFD_Power_ICC", {action}).result);
}

FAKE_DRIVER_EXPORT int32_t IFD_Get_ICC_Com_Error() {
    return static_cast<int32_t>(Script().Take("IFD_Get_ICC_Com_Error", {}).result);
}

FAKE_DRIVER_EXPORT int32_t IFD_Transmit(const uint8_t* command, uint16_t lenc, uint8_t* response,
                                        uint16_t* lenr) {
    // *lenr is read here as the response room and replaced below by the reported length.
    const DriverAnswer answer = Script().Take("IFD_Transmit", {lenc, *lenr}, Bytes(command, command + lenc));
    *lenr = static_cast<uint16_t>(WriteAnswer(answer, response, *lenr));
    return static_cast<int32_t>(answer.result);
}

FAKE_DRIVER_EXPORT int32_t IFD_Escape() {
    return static_cast<int32_t>(Script().Take("IFD_Escape", {}).result);
}

static_assert(std::is_same_v<decltype(&IFD_Get_Capabilities), drivers::IfdGetCapabilities>);
static_assert(std::is_same_v<decltype(&IFD_Set_Capabilities), drivers::IfdSetCapabilities>);
static_assert(std::is_same_v<decltype(&IFD_Power_ICC), drivers::IfdPowerIcc>);
static_assert(std::is_same_v<decltype(&IFD_Transmit), drivers::IfdTransmit>);
