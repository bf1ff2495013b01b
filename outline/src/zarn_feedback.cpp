/*
 * Keeps one progress sink and one message sink for the whole program, both starting as silent
 * objects that ignore each call. The getters therefore have an object to return even before
 * SetZarnFeedback runs.
 */
#include "corvane/outline/zarn_feedback.h"

namespace corvane {
namespace {

struct SilentProgress final : ZarnProgress {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
    void ProgressStageA(int) override {}
    void SetProgressTotal(int) override {}
    void ProgressStageB() override {}
    void ProgressStageC() override {}
    void ProgressStageDE(int, int) override {}
    void ProgressStageF(int) override {}
    void ProgressStageG() override {}
    void ProgressStageH() override {}
};

struct SilentMessages final : MessageSink {
    void ShowMessage(UINT, LPCSTR) override {}
};

SilentProgress silentProgress;
SilentMessages silentMessages;
ZarnProgress* progressSink = &silentProgress;
MessageSink* messageSink = &silentMessages;

} // namespace

// A null argument puts the silent sink back rather than keeping the earlier one. Only the pointers
// are stored, so a caller's object must outlive its use or be replaced first.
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
