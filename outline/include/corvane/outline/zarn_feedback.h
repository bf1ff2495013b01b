// How the Zarn symbol model reports to the editor's main frame: the vectorisation progress window's
// symbol-building stages, and the information boxes of the font builder. The editor's main frame
// registers itself once; without a registration the model works silently.
#pragma once

#include "corvane/outline/vectorize_progress.h"

namespace corvane {

class ZarnProgress : public VectorizeProgress {
public:
    // The contours of a symbol are being converted; `percent` of them are done.
    virtual void ProgressStageA(int percent) = 0;
    // The number of segments that the counted stages below step through.
    virtual void SetProgressTotal(int count) = 0;
    virtual void ProgressStageB() = 0; // one segment's edges detected
    virtual void ProgressStageC() = 0; // one segment's stems searched (once per direction)
    // Overlapping stems of direction `which` are being removed; `percent` of them examined.
    virtual void ProgressStageDE(int percent, int which) = 0;
    virtual void ProgressStageF(int direction) = 0; // one segment's stem sides marked
    virtual void ProgressStageG() = 0;              // one segment's edges gathered
    virtual void ProgressStageH() = 0;              // one segment's edge references made
};

// Progress that shows nothing: the model's feedback while no main frame is registered, and a base for
// callers without a progress window.
class SilentZarnProgress : public ZarnProgress {
public:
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

// Receives the builder's boxes (owner none, caption none, information icon); MessageSink::ShowMessage gets
// id 0, as the texts are the model's own and not from the editor's string table.
void SetZarnFeedback(ZarnProgress* progress, MessageSink* messages);
ZarnProgress& GetZarnProgress();
MessageSink& GetZarnMessages();

} // namespace corvane
