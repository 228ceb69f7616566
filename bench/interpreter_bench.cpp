// The interpreter's speed against Lua 5.4: two loops run through the real start-up and
// main loop (RunEngine, headless, in this process), and the same loops run by the
// lua5.4 program. Prints nanoseconds per iteration for both and the ratio Corvane / Lua.
//
//   loop 1: for %1=1 to N : add %2,%1 : next
//   loop 2: *loop / add %1,1 / if %1<N goto *loop
//
// Corvane's time per iteration is the difference between a run of N and a run of N/10,
// so that start-up and loading do not count; Lua times its loop itself with os.clock.
// Each figure is the best of three runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/main_loop.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "support/scenario.h"

namespace {

constexpr int64_t kIterations = 10000000;
constexpr int kRepeats = 3;

struct Loop {
    const char* name;
    std::string (*corvane)(int64_t n);
    std::string (*lua)(int64_t n);
};

const Loop kLoops[] = {
    {"for/add/next",
     [](int64_t n) {
         return "*define\ngame\n*start\nfor %1=1 to " + std::to_string(n) + " : add %2,%1 : next\nend\n";
     },
     [](int64_t n) {
         return "x = 0 local t = os.clock() for i = 1, " + std::to_string(n) +
                " do x = x + i end print(os.clock() - t)";
     }},
    {"add/if/goto",
     [](int64_t n) {
         return "*define\ngame\n*start\n*loop\nadd %1,1\nif %1<" + std::to_string(n) + " goto *loop\nend\n";
     },
     [](int64_t n) {
         return "n = 0 local t = os.clock() ::loop:: n = n + 1 if n < " + std::to_string(n) +
                " then goto loop end print(os.clock() - t)";
     }},
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One run of the game in `dir`; seconds of wall time.
double RunCorvane(const GameDir& dir, const std::string& script) {
    dir.WriteBytes("0.txt", script);
    std::string previous = CurrentDirectory();
    ChangeDirectory(dir.path());
    HostOptions options;
    options.headless = true;
    options.maxTimeMs = 0xFFFFFFFF;
    host = OpenHeadlessHost(options);
    mainLoop = MainLoopState{};
    auto start = std::chrono::steady_clock::now();
    int status = RunEngine(options);
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    ChangeDirectory(previous);
    if (status != 0) {
        std::fprintf(stderr, "interpreter_bench: the game ended with status %d\n", status);
        std::exit(1);
    }
    return seconds;
}

// The best of a few runs, for a machine that is busy with other work.
double CorvaneNsPerIteration(const Loop& loop) {
    GameDir dir;
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        double small = RunCorvane(dir, loop.corvane(kIterations / 10));
        double large = RunCorvane(dir, loop.corvane(kIterations));
        best = std::min(best, (large - small) * 1e9 / double(kIterations - kIterations / 10));
    }
    return best;
}

double LuaNsPerIteration(const Loop& loop) {
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        RunResult result = RunProgram({"/usr/bin/env", "lua5.4", "-e", loop.lua(kIterations)});
        if (result.status != 0) {
            std::fprintf(stderr, "interpreter_bench: lua5.4 failed (scripts/install-deps.sh installs it): %s\n",
                         result.err.c_str());
            std::exit(1);
        }
        best = std::min(best, std::atof(result.out.c_str()) * 1e9 / double(kIterations));
    }
    return best;
}

// One benchmark iteration measures one loop; its time is the loop's time per iteration.
void BM_Corvane(benchmark::State& state, int loop) {
    for (auto _ : state) {
        double ns = CorvaneNsPerIteration(kLoops[loop]);
        state.SetIterationTime(ns * 1e-9);
        state.counters["ns_per_iter"] = ns;
    }
}
void BM_Lua(benchmark::State& state, int loop) {
    for (auto _ : state) {
        double ns = LuaNsPerIteration(kLoops[loop]);
        state.SetIterationTime(ns * 1e-9);
        state.counters["ns_per_iter"] = ns;
    }
}
BENCHMARK_CAPTURE(BM_Corvane, for_add_next, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_Lua, for_add_next, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_Corvane, add_if_goto, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_Lua, add_if_goto, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kNanosecond);

// The console report, then the ratio Corvane / Lua of each loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_iter");
            if (it != run.counters.end()) nsPerIter[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerIter;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* loop : {"for_add_next", "add_if_goto"}) {
        auto corvane = reporter.nsPerIter.find(std::string("BM_Corvane/") + loop + "/iterations:1/manual_time");
        auto lua = reporter.nsPerIter.find(std::string("BM_Lua/") + loop + "/iterations:1/manual_time");
        if (corvane == reporter.nsPerIter.end() || lua == reporter.nsPerIter.end()) continue;
        std::printf("%-13s Corvane %7.1f ns/iter   Lua 5.4 %7.1f ns/iter   Corvane / Lua %5.2f\n", loop,
                    corvane->second, lua->second, corvane->second / lua->second);
    }
    benchmark::Shutdown();
    return 0;
}
