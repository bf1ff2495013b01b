// Images for the vectoriser's tests: pictures drawn as text, and recording stand-ins for the main frame.
#pragma once

#include "corvane/outline/trace_bitmap.h"
#include "corvane/outline/traced_outline.h"
#include "corvane/outline/vectorize_progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::testing {

// One text row per image row: '#' is ink, anything else background.
using Picture = std::vector<std::string>;

// A picture's pixels, owned, in the layout the tracer reads: rows bottom-up, padded to four bytes.
struct TestImage {
    std::vector<uint8_t> rows;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    TraceBitmap Bitmap() const { return TraceBitmap{rows, width, height, rowBytes}; }
};

TestImage ImageFrom(const Picture& picture);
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
