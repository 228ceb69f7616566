// What an armed trap costs the main loop: the add/if/goto loop run through the real
// start-up and main loop (headless, in this process) with no trap, with a click trap and
// with a timer trap that never comes due. With a trap armed every step checks it and the
// decoded fast path is off; the time per iteration is reported for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/main_loop.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "support/scenario.h"

namespace {

constexpr int64_t kIterations = 200000;

std::string Script(const char* arm) {
    return std::string("*define\ngame\n*start\n") + arm + "*loop\nadd %1,1\nif %1<" + std::to_string(kIterations) +
           " goto *loop\nend\n*never\nend\n";
}

void RunGame(const GameDir& dir) {
    std::string previous = CurrentDirectory();
    ChangeDirectory(dir.path());
    HostOptions options;
    options.headless = true;
    options.maxTimeMs = 0xFFFFFFFF;
    host = OpenHeadlessHost(options);
    mainLoop = MainLoopState{};
    int status = RunEngine(options);
    ChangeDirectory(previous);
    if (status != 0) {
        std::fprintf(stderr, "trap_check_bench: the game ended with status %d\n", status);
        std::exit(1);
    }
}

void Loop(benchmark::State& state, const char* arm) {
    GameDir dir;
    dir.WriteBytes("0.txt", Script(arm));
    for (auto _ : state) RunGame(dir);
    // Seconds per iteration of the script's loop (start-up included, a few milliseconds).
    state.counters["per_iteration"] =
        benchmark::Counter(double(kIterations) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void NoTrap(benchmark::State& state) { Loop(state, ""); }
void ClickTrap(benchmark::State& state) { Loop(state, "trap *never\n"); }
void TimerTrap(benchmark::State& state) { Loop(state, "timertrap *never, 100000000\n"); }

BENCHMARK(NoTrap)->Unit(benchmark::kMillisecond);
BENCHMARK(ClickTrap)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerTrap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
