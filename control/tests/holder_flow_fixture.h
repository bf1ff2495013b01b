// What the holder's end-to-end flow tests share: a signer's inkmark made for the test, the log-in typed by
// the test, a control that signs the container's document once the container names it, and the sounds
// each outcome plays.
#pragma once

#include "control_fixture.h"
#include "corvane/devices/event_sound.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/testing/signing_world.h"
#include "signature.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexel::testing {

// The bytes of a file.
std::string readFile(const std::filesystem::path& path);

// The text the holder signs for `rtf` (no sign policy), none for malformed RTF.
std::optional<std::u16string> signedText(const std::string& rtf);

// Records the sounds played, by the value assigned to each event, and the requests the player was given.
class SoundRecorder : public corvane::devices::SoundSink {
public:
    SoundRecorder() : previous_(corvane::devices::SetSoundSink(this)) {}
    ~SoundRecorder() override { corvane::devices::SetSoundSink(previous_); }
    void Play(const corvane::devices::EventSound& sound) override {
        played.push_back(sound.name);
        requests.push_back(sound);
    }
    std::vector<std::string> Take() { return std::exchange(played, {}); }
    std::vector<std::string> played;
    std::vector<corvane::devices::EventSound> requests;

private:
    corvane::devices::SoundSink* previous_;
};

class HolderFlowTest : public InProcessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control holding the signer's inkmark, opened by path as an object made from the file is.
    EmbeddedControl& LoadedByPath();
    // Loaded by path, then named by its container: the control registers its inkmark and signs the waiting
    // document, `rtf`.
    EmbeddedControl& SignedWhenNamed(const std::string& rtf);
    // A control in the HTML page at `path`, holding the signer's inkmark (loaded by a script: no pending
    // signing).
    EmbeddedControl& InPage(const std::filesystem::path& path);
    static CSignature& HolderOf(EmbeddedControl& control) { return InProcessControls::Of(control).Holder(); }
    static void ExpectLogIn(corvane::testing::ScriptedRunner& runner);
    // The container's document becomes `rtf` and `control` verifies it: it must then show `expected`, and
    // tell why when that is "invalid".
    void ExpectVerified(EmbeddedControl& control, const std::string& rtf, DWORD expected,
                        const std::string& what = {});

    SoundRecorder sounds_;
    std::unique_ptr<corvane::testing::SigningWorld> world_;
    std::filesystem::path inkmarkPath_;
};

} // namespace vexel::testing
