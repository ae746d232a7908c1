#pragma once
// A console reporter that also keeps each benchmark's mean wall (and CPU) time per iteration (in the
// benchmark's unit), preferring the mean aggregate when repetitions ran, so that a program can
// print ratios of two runs measured side by side.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MeanTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "mean") continue;
            const std::string name = r.run_name.function_name;
            if (!aggregate && fromAggregate_.count(name)) continue;
            timePerRun[name] = r.GetAdjustedRealTime();
            cpuPerRun[name] = r.GetAdjustedCPUTime();
            if (aggregate) fromAggregate_[name] = true;
        }
    }
    std::map<std::string, double> timePerRun;
    // The main thread's CPU time per iteration, in the same unit.
    std::map<std::string, double> cpuPerRun;

private:
    std::map<std::string, bool> fromAggregate_;
};
