#include "processor_serial.h"

#include "corvane/base/little_endian.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace corvane::devices {

ProcessorSerial::State serialState(uint32_t signature, bool featureBit) {
    if (featureBit)
        return ProcessorSerial::State::Present;
    // The extended model bits count, so later family 6 models whose low model digit falls in 7 to 11 are
    // not taken for the ones that carried a serial number.
    const uint32_t family = (signature >> 8) & 0xF;
    const uint32_t model = ((signature >> 4) & 0xF) | ((signature >> 12) & 0xF0);
    return family == 6 && model >= 7 && model <= 11 ? ProcessorSerial::State::TurnedOff
                                                    : ProcessorSerial::State::Missing;
}

ProcessorSerial readProcessorSerial() {
    ProcessorSerial serial;
#if defined(__i386__) || defined(__x86_64__)
    constexpr uint32_t kSerialFeature = 1u << 18;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return serial;
    const uint32_t signature = eax;
    serial.state = serialState(signature, edx & kSerialFeature);
    if (serial.state != ProcessorSerial::State::Present)
        return serial;
    if (!__get_cpuid(3, &eax, &ebx, &ecx, &edx)) {
        serial.state = ProcessorSerial::State::Missing;
        return serial;
    }
    corvane::storeDword(serial.bytes.data(), signature);
    corvane::storeDword(serial.bytes.data() + 4, edx);
    corvane::storeDword(serial.bytes.data() + 8, ecx);
#endif
    return serial;
}

} // namespace corvane::devices
