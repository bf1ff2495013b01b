/*
 * Plays the sound the user's registry assigns to an event, taken from the default value of that
 * event's ".current" key.
 */
#include "sound_events.h"

#include "control_strings.h"
#include "corvane/base/registry.h"
#include "corvane/devices/event_sound.h"
#include "corvane/engine/messages.h"

#include <string>

void PlaySoundEvent(UINT eventId) {
    // One text at a time: the string loader hands out one buffer.
    std::string path = LoadEngineString(vexel::ids::kSoundSchemeKey);
    path += "\\";
    path += LoadEngineString(eventId);
    path += "\\.current";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char value[2048] = {};
    DWORD type = 0;
    // One byte is held back from the zero-filled buffer, so the text ends in NUL even when the
    // stored value has no terminator.
    DWORD size = sizeof value - 1;
    const bool read = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ;
    RegCloseKey(key);
    if (read)
        corvane::devices::PlayEventSound(value);
}
