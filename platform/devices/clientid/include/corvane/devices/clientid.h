// The processor-serial-number library "clientid.dll": what it exports, what its answers mean, and the
// access key that a caller must present to have the serial number written out.
//
//   GetClientID(0)                               the size of the serial number in bytes (12)
//   GetClientID(1, key, keyLength, buffer)       writes the serial number into `buffer` (12 bytes) and
//                                                answers 12; -2 when `key` (keyLength characters, no NUL) is
//                                                not the access key, -1 when the processor has no serial
//                                                number, 0 when it has one that is turned off
//
// The library is loaded from the program folder under its Windows name and found by its export's name.
#pragma once

namespace corvane::devices {

inline constexpr const char* kClientIdLibrary = "clientid.dll";
inline constexpr const char* kClientIdExport = "GetClientID";
extern "C" {
using GetClientIdProc = int (*)(int command, ...);
}

inline constexpr int kClientIdQuerySize = 0;
inline constexpr int kClientIdReadSerial = 1;
inline constexpr int kClientIdSerialSize = 12;
inline constexpr int kClientIdWrongKey = -2;
inline constexpr int kClientIdNoSerial = -1;
inline constexpr int kClientIdSerialOff = 0;

// The access key: the setting "PSN Access Key" (REG_SZ) under the current user's token settings, read by
// the library and by the engine alike; this default when it is missing or empty.
inline constexpr const char* kTokenSettingsKey = "Software\\Ostrel\\Corvane\\Tokens";
inline constexpr const char* kPsnAccessKeyValue = "PSN Access Key";
inline constexpr const char* kPsnAccessKeyDefault = "9c0e7a1f52b8d3e60a4c";

} // namespace corvane::devices
