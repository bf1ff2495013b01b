// Event sounds: a registered sound value played without waiting and without a report. A value holding a '/'
// names a sound file; any other value names an event of the desktop's sound theme ("complete"). One player
// serves the process; a test puts a recording sink in its place.
#pragma once

#include <string>
#include <string_view>

namespace corvane::devices {

struct EventSound {
    enum class Kind { File, ThemeEvent };
    Kind kind;
    std::string name;
};

// Where sounds go: the desktop's player, or a test's recorder.
class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual void Play(const EventSound& sound) = 0;
};

// The sound a registered value names; none for an empty value.
bool SoundForValue(std::string_view value, EventSound& sound);

// Plays `value` (see above); an empty value plays nothing. Never blocks, never reports.
void PlayEventSound(std::string_view value);

// Installs `sink` in place of the desktop's player (null: the player again); the previous sink.
SoundSink* SetSoundSink(SoundSink* sink);

} // namespace corvane::devices
