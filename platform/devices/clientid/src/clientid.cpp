// "clientid.dll": hands out the processor's serial number to callers that present the access key.
#include "corvane/devices/clientid.h"

#include "corvane/base/registry.h"
#include "processor_serial.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

using namespace corvane::devices;

namespace {

// The access key setting, up to its NUL; the default when it is missing, empty or not text.
std::string accessKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kTokenSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return kPsnAccessKeyDefault;
    char text[256] = {};
    DWORD type = 0;
    DWORD size = sizeof text - 1;
    const LONG result =
        RegQueryValueExA(key, kPsnAccessKeyValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || text[0] == '\0')
        return kPsnAccessKeyDefault;
    return text;
}

int readSerial(const char* key, int keyLength, unsigned char* buffer) {
    if (!key || keyLength < 0 || !buffer || std::string_view(key, size_t(keyLength)) != accessKey())
        return kClientIdWrongKey;
    const ProcessorSerial serial = readProcessorSerial();
    switch (serial.state) {
    case ProcessorSerial::State::Missing:
        return kClientIdNoSerial;
    case ProcessorSerial::State::TurnedOff:
        return kClientIdSerialOff;
    case ProcessorSerial::State::Present:
        break;
    }
    std::memcpy(buffer, serial.bytes.data(), serial.bytes.size());
    return kClientIdSerialSize;
}

} // namespace

// Any call other than the two documented ones is refused like a wrong key.
extern "C" __attribute__((visibility("default"))) int GetClientID(int command, ...) {
    if (command == kClientIdQuerySize)
        return kClientIdSerialSize;
    if (command != kClientIdReadSerial)
        return kClientIdWrongKey;
    va_list arguments;
    va_start(arguments, command);
    const char* key = va_arg(arguments, const char*);
    const int keyLength = va_arg(arguments, int);
    auto* buffer = va_arg(arguments, unsigned char*);
    va_end(arguments);
    return readSerial(key, keyLength, buffer);
}
