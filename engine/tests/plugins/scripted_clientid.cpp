// A "clientid.dll" for the tests: answers as the test's script says and keeps the key it was given.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

int scriptedSize = 12;
int scriptedResult = 12;
std::string scriptedSerial;
std::string receivedKey;
int receivedLength = -1;

} // namespace

extern "C" void ScriptClientId(int size, int result, const char* serial, int serialLength) {
    scriptedSize = size;
    scriptedResult = result;
    scriptedSerial.assign(serial, size_t(serialLength));
    receivedKey.clear();
    receivedLength = -1;
}

// The length the last read was given (-1: no read yet); the key goes to `key`.
extern "C" int ReceivedKey(char* key, int capacity) {
    if (capacity > 0) {
        const size_t copied = std::min(receivedKey.size(), size_t(capacity - 1));
        std::memcpy(key, receivedKey.data(), copied);
        key[copied] = '\0';
    }
    return receivedLength;
}

extern "C" int GetClientID(int command, ...) {
    if (command == 0)
        return scriptedSize;
    va_list arguments;
    va_start(arguments, command);
    const char* key = va_arg(arguments, const char*);
    receivedLength = va_arg(arguments, int);
    auto* buffer = va_arg(arguments, unsigned char*);
    va_end(arguments);
    receivedKey.assign(key, size_t(std::max(receivedLength, 0)));
    if (scriptedResult > 0)
        std::memcpy(buffer, scriptedSerial.data(), std::min(scriptedSerial.size(), size_t(scriptedSize)));
    return scriptedResult;
}
