/*
 * Holds the progress and message sinks that the getters hand out. The sinks are borrowed and must
 * outlive their use; a null argument restores the silent default, so neither getter needs a null
 * test.
 */
#include "corvane/outline/zarn_feedback.h"

namespace corvane {
namespace {

struct SilentMessages final : MessageSink {
    void ShowMessage(UINT, LPCSTR) override {}
};

SilentZarnProgress silentProgress;
SilentMessages silentMessages;
ZarnProgress* progressSink = &silentProgress;
MessageSink* messageSink = &silentMessages;

} // namespace

void SetZarnFeedback(ZarnProgress* progress, MessageSink* messages) {
    progressSink = progress ? progress : &silentProgress;
    messageSink = messages ? messages : &silentMessages;
}

ZarnProgress& GetZarnProgress() {
    return *progressSink;
}

MessageSink& GetZarnMessages() {
    return *messageSink;
}

} // namespace corvane
