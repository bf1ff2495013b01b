#include "corvane/devices/event_sound.h"

#include <canberra.h>

namespace corvane::devices {

namespace {

// The desktop's player: one context for the process, made on first use. ca_context_play hands the sound to
// the sound server and returns at once; a failure (no server, no such sound) is not reported.
class CanberraSink : public SoundSink {
public:
    ~CanberraSink() override {
        if (context_)
            ca_context_destroy(context_);
    }
    void Play(const EventSound& sound) override {
        if (!context_ && ca_context_create(&context_) != CA_SUCCESS) {
            context_ = nullptr;
            return;
        }
        const char* property =
            sound.kind == EventSound::Kind::File ? CA_PROP_MEDIA_FILENAME : CA_PROP_EVENT_ID;
        ca_context_play(context_, 0, property, sound.name.c_str(), nullptr);
    }

private:
    ca_context* context_ = nullptr;
};

SoundSink*& installedSink() {
    static SoundSink* sink = nullptr;
    return sink;
}

SoundSink& desktopSink() {
    static CanberraSink sink;
    return sink;
}

} // namespace

bool SoundForValue(std::string_view value, EventSound& sound) {
    if (value.empty())
        return false;
    sound.kind =
        value.find('/') != std::string_view::npos ? EventSound::Kind::File : EventSound::Kind::ThemeEvent;
    sound.name = std::string(value);
    return true;
}

void PlayEventSound(std::string_view value) {
    EventSound sound;
    if (!SoundForValue(value, sound))
        return;
    SoundSink* sink = installedSink();
    (sink ? *sink : desktopSink()).Play(sound);
}

SoundSink* SetSoundSink(SoundSink* sink) {
    SoundSink* previous = installedSink();
    installedSink() = sink;
    return previous;
}

} // namespace corvane::devices
