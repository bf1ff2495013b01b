// Images for the vectoriser's tests: pictures drawn as text, and recording stand-ins for the main frame.
#pragma once

#include "corvane/bitmap/mono_dib.h"
#include "corvane/outline/traced_outline.h"
#include "corvane/outline/vectorize_progress.h"

#include <string>
#include <vector>

namespace corvane::testing {

// One text row per image row: '#' is ink, anything else background.
using Picture = std::vector<std::string>;

std::vector<BYTE> BmpBytes(const Picture& picture);
CMonoDib ImageFrom(const Picture& picture);
// A picture with about `percent` per cent ink in random places, its outermost pixels background.
Picture RandomPicture(unsigned seed, int width, int height, int percent);
// The pixels that the outlines enclose (even-odd rule at the pixel centres), as a picture.
Picture FillOutlines(const CTracedOutlineSet& set, int width, int height);

struct RecordingProgress : VectorizeProgress {
    void ProgressPreparing(int percent) override { preparing.push_back(percent); }
    void ProgressSettingContour(int index) override { events.push_back("setting " + std::to_string(index)); }
    void ProgressStageAContour(int index) override { events.push_back("stage A " + std::to_string(index)); }
    void CloseVectorizeProgress() override { events.push_back("close"); }

    std::vector<int> preparing;
    std::vector<std::string> events;
};

struct RecordingMessages : MessageSink {
    void ShowMessage(UINT id, LPCSTR text) override { shown.push_back(std::to_string(id) + ":" + text); }
    std::vector<std::string> shown;
};

} // namespace corvane::testing
