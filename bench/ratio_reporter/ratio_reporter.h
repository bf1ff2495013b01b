// The console report, followed by each measured figure as a ratio of the reference measured beside it in
// the same run (CPU or real time per iteration, as the reporter is made; the median of the repetitions when
// there are several).
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RatioGoal {
    std::string measured;
    std::string reference;
    double goal; // the ratio the figure should stay within
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Real time where the reference is a time the benchmark measures itself, or the time waited for.
    enum class Clock { Cpu, Real };

    explicit RatioReporter(std::vector<RatioGoal> goals, Clock clock = Clock::Cpu)
        : goals_(std::move(goals)), clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    double secondsPerIteration(const std::string& name) const;

    std::vector<RatioGoal> goals_;
    Clock clock_;
    std::map<std::string, std::vector<double>> seconds_; // by benchmark, one figure per repetition
};

// The goals of a program whose main is shared with others, stated at namespace scope:
//     const StatedRatioGoals goals({{"Open", "Reference", 5}}, RatioReporter::Clock::Real);
struct StatedRatioGoals {
    StatedRatioGoals(std::vector<RatioGoal> goals, RatioReporter::Clock clock);
};

// The reporter of the stated goals (the console report alone when none are stated).
std::unique_ptr<RatioReporter> StatedGoalsReporter();
