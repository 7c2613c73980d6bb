// The goals table of `make bench`. Benchmarks that measure a goal keep one sample per timed run
// (every iteration of every repetition), and the program reports each goal once, after all its
// benchmarks ran, from the median of those samples: the figure does not depend on the last run,
// nor on which reporter prints the runs (aggregate-only output included).
//
// Each row is printed at the end of the program's own output and, when KEYHOLLOW_GOALS_FILE names
// a file, appended to it as one tab-separated line; scripts/run-benchmarks.sh prints the rows of
// every program as one table at the end.
//
// Times are processor time of the measuring thread where that thread does all the work: the
// machines these run on are shared, and wall time there measures the neighbours as much as the
// code. Work that a second thread shares, or that waits on the disk, is judged by its wall time
// (the measuring thread's processor time beside it); page faults are the whole process's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace goals {

// Processor time of the calling thread, in milliseconds.
inline double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Monotonic wall time, in milliseconds.
inline double WallMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Page faults (minor and major) the process has taken so far, on every thread.
inline long PageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Processor and wall time of one piece of work, and the page faults it took.
struct TCost {
    double CpuMs = 0;
    double WallMs = 0;
    long Faults = 0;
};

template <typename F>
TCost Measure(F&& work)
{
    const long faults = PageFaults();
    const double wall = WallMs();
    const double cpu = ThreadCpuMs();
    work();
    TCost cost;
    cost.CpuMs = ThreadCpuMs() - cpu;
    cost.WallMs = WallMs() - wall;
    cost.Faults = PageFaults() - faults;
    return cost;
}

inline std::map<std::string, std::vector<double>>& Samples()
{
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

inline void AddSample(const std::string& name, double value)
{
    Samples()[name].push_back(value);
}

inline bool HasSamples(const std::string& name)
{
    const auto found = Samples().find(name);
    return found != Samples().end() && !found->second.empty();
}

// The median of every sample taken under the name; NaN when there is none.
inline double Median(const std::string& name)
{
    const auto found = Samples().find(name);
    if (found == Samples().end() || found->second.empty()) {
        return std::nan("");
    }
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline std::size_t SampleCount(const std::string& name)
{
    const auto found = Samples().find(name);
    return found == Samples().end() ? 0 : found->second.size();
}

inline std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One row: the work, the measured value, the anchor it is compared with ("-" when none), the goal,
// and whether the goal is met.
inline void Report(const std::string& work, const std::string& measured, const std::string& anchor,
                   const std::string& goal, bool met)
{
    std::printf("GOAL  %-58s %-30s anchor: %-26s goal: %-24s %s\n", work.c_str(), measured.c_str(), anchor.c_str(),
                goal.c_str(), met ? "met" : "MISSED");
    if (const char* file = std::getenv("KEYHOLLOW_GOALS_FILE"); file != nullptr && *file != '\0') {
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\t%s\t%s\t%s\t%s\n", work.c_str(), measured.c_str(), anchor.c_str(), goal.c_str(),
                         met ? "met" : "MISSED");
            std::fclose(out);
        }
    }
}

// A time goal judged on the median processor time of the samples or, when wall samples are given
// (work shared with a second thread, or waiting on the disk), on the median wall time, the
// processor time shown beside it. Nothing is reported when the benchmark did not run (a filter
// left it out).
inline void ReportTime(const std::string& work, const std::string& cpuSamples, const std::string& wallSamples,
                       double goalMs, const std::string& anchor = "-")
{
    if (!HasSamples(cpuSamples)) {
        return;
    }
    const double cpu = Median(cpuSamples);
    if (HasSamples(wallSamples)) {
        const double wall = Median(wallSamples);
        Report(work, Format("%.1f ms wall", wall) + Format(" (thread CPU %.0f ms)", cpu), anchor,
               Format("<= %.0f ms", goalMs), wall <= goalMs);
        return;
    }
    Report(work, Format("%.1f ms", cpu), anchor, Format("<= %.0f ms", goalMs), cpu <= goalMs);
}

}  // namespace goals
