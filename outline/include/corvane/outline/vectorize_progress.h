// What the vectoriser tells the user while it works, and the messages it leaves for the user; the editor's
// main frame implements both with its progress window and message boxes.
#pragma once

#include "corvane/base/types.h"

namespace corvane {

class VectorizeProgress {
public:
    virtual ~VectorizeProgress() = default;
    // The tracing has scanned `percent` of the image.
    virtual void ProgressPreparing(int percent) = 0;
    // The runs of outline `index` are being classified.
    virtual void ProgressSettingContour(int index) = 0;
    // The key points of outline `index` are being placed.
    virtual void ProgressStageAContour(int index) = 0;
    virtual void CloseVectorizeProgress() = 0;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows string `id` of the editor's string table, whose text is `text`, with an OK button.
    virtual void ShowMessage(UINT id, LPCSTR text) = 0;
};

} // namespace corvane
