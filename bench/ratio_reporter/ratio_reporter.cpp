/*
 * Collects time per iteration while the benchmark library reports its runs, then prints each
 * goal's measured figure divided by its reference. ReportRuns fills a map keyed by benchmark name
 * and Finalize reads it, so ratios come only after the runs. Goals stated at namespace scope wait
 * in one shared static until StatedGoalsReporter copies them into a reporter.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregate rows (mean, median) would otherwise count as extra repetitions, and zero
        // iterations would divide by zero.
        if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
            seconds_[run.benchmark_name()].push_back(
                (clock_ == Clock::Cpu ? run.cpu_accumulated_time : run.real_accumulated_time) /
                double(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::secondsPerIteration(const std::string& name) const {
    const auto found = seconds_.find(name);
    if (found == seconds_.end())
        return 0;
    std::vector<double> figures = found->second;
    std::sort(figures.begin(), figures.end());
    // For an even count this is the upper middle: of 4 figures, index 2, the third smallest.
    return figures[figures.size() / 2];
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    if (goals_.empty())
        return;
    std::printf("\nRatios of %s time to the reference measured in the same run:\n",
                clock_ == Clock::Cpu ? "CPU" : "real");
    for (const RatioGoal& goal : goals_) {
        const double measured = secondsPerIteration(goal.measured);
        const double reference = secondsPerIteration(goal.reference);
        // Zero stands for a name with no recorded run, such as one filtered out.
        if (measured <= 0 || reference <= 0) {
            std::printf("  %-22s / %-28s  not measured\n", goal.measured.c_str(), goal.reference.c_str());
            continue;
        }
        const double ratio = measured / reference;
        std::printf("  %-22s / %-28s = %5.2fx  (goal %.2fx: %s)\n", goal.measured.c_str(),
                    goal.reference.c_str(), ratio, goal.goal, ratio <= goal.goal ? "met" : "MISSED");
    }
    std::fflush(stdout);
}

namespace {

struct Stated {
    std::vector<RatioGoal> goals;
    RatioReporter::Clock clock = RatioReporter::Clock::Cpu;
};

// Built on first use, so a StatedRatioGoals in another source file can be constructed before this
// file's own statics.
Stated& stated() {
    static Stated goals;
    return goals;
}

} // namespace

StatedRatioGoals::StatedRatioGoals(std::vector<RatioGoal> goals, RatioReporter::Clock clock) {
    stated() = {std::move(goals), clock};
}

std::unique_ptr<RatioReporter> StatedGoalsReporter() {
    return std::make_unique<RatioReporter>(stated().goals, stated().clock);
}
