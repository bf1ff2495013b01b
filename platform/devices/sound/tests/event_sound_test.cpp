// Which sound a registered value asks for, as the player receives it.
#include "corvane/devices/event_sound.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvane::devices {
namespace {

class Recorder : public SoundSink {
public:
    Recorder() : previous_(SetSoundSink(this)) {}
    ~Recorder() override { SetSoundSink(previous_); }
    void Play(const EventSound& sound) override { played.push_back(sound); }
    std::vector<EventSound> played;

private:
    SoundSink* previous_;
};

TEST(EventSound, AValueNamesAFileAThemeEventOrNothing) {
    struct Case {
        const char* value;
        bool plays;
        EventSound::Kind kind;
    };
    const Case cases[] = {
        {"", false, EventSound::Kind::File},
        {"/x/y.oga", true, EventSound::Kind::File},
        {"sounds/ding.wav", true, EventSound::Kind::File},
        {"complete", true, EventSound::Kind::ThemeEvent},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        PlayEventSound(c.value);
        ASSERT_EQ(recorder.played.size(), c.plays ? 1u : 0u) << c.value;
        if (c.plays) {
            EXPECT_EQ(recorder.played[0].kind, c.kind) << c.value;
            EXPECT_EQ(recorder.played[0].name, c.value);
        }
    }
}

// The desktop's player takes a request without a sound server and returns: nothing waits, nothing fails.
TEST(EventSound, TheDesktopPlayerNeverBlocksOrReports) {
    PlayEventSound("complete");
    PlayEventSound("/nonexistent/file.oga");
}

} // namespace
} // namespace corvane::devices
