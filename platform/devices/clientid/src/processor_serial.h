// The processor's serial number as CPUID gives it on the processors that have one.
#pragma once

#include <array>
#include <cstdint>

namespace corvane::devices {

struct ProcessorSerial {
    enum class State { Missing, TurnedOff, Present };
    State state = State::Missing;
    // Leaf 1 EAX (the processor signature), then leaf 3 EDX and ECX, each little-endian.
    std::array<uint8_t, 12> bytes{};
};

// What a processor with this signature (CPUID leaf 1 EAX) and serial-number feature bit (leaf 1 EDX bit
// 18) has: Present with the bit; without it TurnedOff for the family 6 models 7 to 11 (switching the
// number off clears the bit), Missing for every other processor.
ProcessorSerial::State serialState(uint32_t signature, bool featureBit);

// Missing on any processor that is not x86.
ProcessorSerial readProcessorSerial();

} // namespace corvane::devices
