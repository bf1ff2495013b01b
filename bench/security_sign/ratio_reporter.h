// The console report, followed by each measured figure as a ratio of the reference measured beside it in
// the same run (CPU time per iteration; the median of the repetitions when there are several).
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

struct RatioGoal {
    std::string measured;
    std::string reference;
    double goal; // the ratio the figure should stay within
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioGoal> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    double secondsPerIteration(const std::string& name) const;

    std::vector<RatioGoal> goals_;
    std::map<std::string, std::vector<double>> seconds_; // by benchmark, one figure per repetition
};
