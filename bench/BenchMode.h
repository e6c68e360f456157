#pragma once

// The small mode of the benchmarks, which the test suite runs (ctest -L bench):
// with TVN_BENCH_SMALL set in the environment every benchmark runs once on a
// small fixture, so that the suite shows it still runs to its end (and,
// where it has a bare program, that the two still agree). Its figures then
// mean nothing and nothing compares them with a budget.
//
// RunBenchmarks() is the main() body of the programs on Google Benchmark: it
// runs the benchmarks (each once in the small mode) and fails when a
// benchmark stopped with an error or none ran, which the library alone would
// report with status 0.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace tvn::bench {

inline bool Small()
{
    static const bool small = std::getenv("TVN_BENCH_SMALL") != nullptr;
    return small;
}

// `full` normally, `small` in the small mode: a fixture's size, a number of
// samples or of iterations.
template <class T> T Scaled(T full, T small)
{
    return Small() ? small : full;
}

// A minimum time per benchmark that the small mode lowers to one iteration.
inline double MinTime(double seconds)
{
    return Small() ? 1e-9 : seconds;
}

// The console's report, counting the runs and those that stopped with an
// error. A program with a reporter of its own derives it from this one.
class ErrorCountingReporter : public benchmark::ConsoleReporter {
public:
    int errors = 0;
    int runs = 0;
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& r : reports) {
            ++runs;
            if (r.error_occurred)
                ++errors;
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

// Initializes the library with argv (adding a minimum time of zero, so one
// iteration of each benchmark without a count of its own, in the small
// mode), runs the benchmarks it selects and returns the program's status: 1
// when none ran or one stopped with an error.
inline int RunBenchmarks(int argc, char** argv, ErrorCountingReporter* reporter = nullptr)
{
    std::vector<char*> args(argv, argv + argc);
    static char minTime[] = "--benchmark_min_time=0";
    if (Small())
        args.push_back(minTime);
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    ErrorCountingReporter console;
    ErrorCountingReporter* r = reporter ? reporter : &console;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(r);
    benchmark::Shutdown();
    return ran == 0 || r->errors > 0 ? 1 : 0;
}

} // namespace tvn::bench
