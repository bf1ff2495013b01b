// Stand-ins for the editor's main frame as the Zarn model sees it, and small builders of contours and
// edge lists for the model's tests.
#pragma once

#include "corvane/outline/zarn_feedback.h"
#include "corvane/outline/zarn_font.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

struct RecordingZarnProgress : ZarnProgress {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override { ++closed; }
    void ProgressStageA(int percent) override { stageA.push_back(percent); }
    void SetProgressTotal(int count) override { totals.push_back(count); }
    void ProgressStageB() override { ++counted[0]; }
    void ProgressStageC() override { ++counted[1]; }
    void ProgressStageDE(int, int) override {}
    void ProgressStageF(int) override { ++counted[2]; }
    void ProgressStageG() override { ++counted[3]; }
    void ProgressStageH() override { ++counted[4]; }

    int closed = 0;
    std::vector<int> stageA;
    std::vector<int> totals;
    int counted[5] = {0, 0, 0, 0, 0}; // stages B, C, F, G, H
};

struct RecordingBoxes : MessageSink {
    void ShowMessage(UINT id, LPCSTR text) override {
        ids.push_back(id);
        shown.push_back(text);
    }
    std::vector<UINT> ids;
    std::vector<std::string> shown;
};

// Registers the recorders as the model's main frame for the life of the object.
class ScopedZarnFeedback {
public:
    ScopedZarnFeedback() { SetZarnFeedback(&progress, &boxes); }
    ~ScopedZarnFeedback() { SetZarnFeedback(nullptr, nullptr); }
    ScopedZarnFeedback(const ScopedZarnFeedback&) = delete;
    ScopedZarnFeedback& operator=(const ScopedZarnFeedback&) = delete;

    RecordingZarnProgress progress;
    RecordingBoxes boxes;
};

// A closed contour of straight lines through `corners`, with turns, bounds and orientation computed.
std::unique_ptr<CZarnContour> PolygonContour(const std::vector<ZarnPoint>& corners);

// An edge of a sorted list: index and partner as given, range [start, end].
ZarnEdge ListEdge(SHORT index, SHORT position, LONG kind, SHORT partner, SHORT start = 0, SHORT end = 100);
void FillEdgeList(CZarnEdgeArray& list, const std::vector<ZarnEdge>& edges);

// One line per command: "kind A B r1 r2 list index".
std::vector<std::string> DescribeHints(const CZarnHintArray& hints);

// The font's first symbol's hint data as text: edges, stems kept, commands and edge references.
std::string DescribeHintData(const CZarnSymbol& symbol);

} // namespace corvane::testing
