// The reader makers' driver libraries as the suite calls them: the functions each driver reader looks up by
// name, as types, with what it passes and what it expects back. The libraries themselves are not the suite's.
// (Their Windows builds differ in calling convention; here there is one.)
#pragma once

#include <cstdint>

namespace corvane::drivers {

// CT-API ("Ctnt4scr.dll" on the NT line, "Ctscrw95.dll" otherwise): card terminal number, then for CT_data
// the destination and source address bytes, the command, and the response room in / length out.
using CtInit = int8_t (*)(uint16_t ctn, uint16_t port);
using CtClose = int8_t (*)(uint16_t ctn);
using CtData = int8_t (*)(uint16_t ctn, uint8_t* dad, uint8_t* sad, uint16_t lenc, const uint8_t* command,
                          uint16_t* lenr, uint8_t* response);

// "ase32.dll". Handles are ints; the card status record is 100 bytes (byte 4: card present, from byte 7:
// the ATR, 16-bit little-endian at 40: the ATR's length). A T=0 block is the two status bytes the driver
// fills, then the 5-byte command header.
inline constexpr int kAseStatusLength = 100;
inline constexpr int kAseStatusPresent = 4;
inline constexpr int kAseStatusAtr = 7;
inline constexpr int kAseStatusAtrLength = 40;
using AseReaderOpenByPort = int32_t (*)(const char* port, int32_t* reader);
using AseReaderClose = int32_t (*)(int32_t reader);
using AseGetCardStatus = int32_t (*)(int32_t reader, int32_t which, uint8_t* status);
using AseCardPowerOn = int32_t (*)(int32_t reader, int32_t voltage, int32_t reset, int32_t protocols,
                                   uint32_t* protocol, int32_t* card);
using AseCardPowerOff = int32_t (*)(int32_t card);
using AseT0CardRead = int32_t (*)(int32_t card, uint8_t* block, uint8_t* response, int32_t* count);
using AseT0CardWrite = int32_t (*)(int32_t card, uint8_t* block, const uint8_t* data);
using AseT1CardTransact = int32_t (*)(int32_t card, const uint8_t* block, const uint8_t* command,
                                      uint8_t* response, uint16_t* lenr);
using AseGetTimeout = int32_t (*)(int32_t reader, int32_t timer, int32_t* value);
using AseSetTimeout = int32_t (*)(int32_t reader, int32_t timer, int32_t value);

// "SmtCom32.dll", an IFD handler: capabilities travel in records of a tag, a length and up to 64 value
// bytes.
inline constexpr int kCapabilityRoom = 64;
struct CapabilityRecord {
    uint32_t tag;
    uint32_t length;
    uint8_t value[kCapabilityRoom];
};
using IfdGetCapabilities = int32_t (*)(uint32_t tag, CapabilityRecord* record);
using IfdSetCapabilities = int32_t (*)(uint32_t tag, CapabilityRecord* record);
using IfdPowerIcc = int32_t (*)(uint32_t action);
using IfdTransmit = int32_t (*)(const uint8_t* command, uint16_t lenc, uint8_t* response, uint16_t* lenr);

// "sdos32imp.dll": 16-bit results; the message call takes the command header and its data apart.
using SosCardReset = int16_t (*)(uint8_t* atr, uint16_t* length, uint16_t room);
using SosCardT0Init = int16_t (*)(const uint8_t* parameters);
using SosCardT0Message = int16_t (*)(uint16_t* lenr, uint8_t* response, uint16_t room, const uint8_t* header,
                                     uint16_t dataLength, const uint8_t* data);
using SosSetStopTimeout = int16_t (*)(int16_t value);
using SosSetCardParameters = int16_t (*)(int16_t card, int16_t parameter, int16_t value);

} // namespace corvane::drivers
