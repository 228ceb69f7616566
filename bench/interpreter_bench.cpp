// The interpreter's speed against Lua 5.4: two loops run through the real start-up and
// main loop (RunEngine, headless, in this process), and the same loops run by the
// lua5.4 program. Prints nanoseconds per iteration for both and the ratio Corvane / Lua.
//
//   loop 1: for %1=1 to N : add %2,%1 : next
//   loop 2: *loop / add %1,1 / if %1<N goto *loop
//
// Corvane's time per iteration is the difference between a run of N and a run of N/10,
// so that start-up and loading do not count; Lua times its loop itself with os.clock.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

std::string FindLua() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/lua5.4";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

double LuaNsPerIteration(const std::string& lua, const Loop& loop) {
    double best = 1e30;
    for (int r = 0; r < kRepeats; ++r) {
        RunResult result = RunProgram({lua, "-e", loop.lua(kIterations)});
        if (result.status != 0) {
            std::fprintf(stderr, "interpreter_bench: lua5.4 failed: %s\n", result.err.c_str());
            std::exit(1);
        }
        best = std::min(best, std::atof(result.out.c_str()) * 1e9 / double(kIterations));
    }
    return best;
}

}  // namespace

int main() {
    std::string lua = FindLua();
    if (lua.empty()) {
        std::fprintf(stderr, "interpreter_bench: lua5.4 not found on PATH (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    std::printf("%-14s %16s %16s %8s\n", "loop", "Corvane ns/iter", "Lua 5.4 ns/iter", "ratio");
    for (const Loop& loop : kLoops) {
        double corvane = CorvaneNsPerIteration(loop);
        double luaNs = LuaNsPerIteration(lua, loop);
        std::printf("%-14s %16.1f %16.1f %8.2f\n", loop.name, corvane, luaNs, corvane / luaNs);
        std::fflush(stdout);
    }
    return 0;
}
