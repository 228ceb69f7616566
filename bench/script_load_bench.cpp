// Loading a 20 MB script of one million lines over numbered files, and one pass of the
// main loop over it (comments, labels and blank lines) to `end`.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/modules.h"
#include "support/scenario.h"

namespace {

// Writes the numbered script files into a game folder, makes that the current directory and sets
// up the headless host and modules. Both benchmarks call TheFixture() first, so whichever runs
// first builds it and the other reuses it. One times LoadScript; the other loads the script
// itself, untimed, and times the passes over it.
struct Fixture {
    GameDir game;
    std::string previous = CurrentDirectory();
    size_t bytes = 0;

    Fixture() {
        // 20 files of 50000 lines: comments, blank lines, and a label every 200 lines.
        for (int file = 0; file < 20; ++file) {
            std::string text;
            if (file == 0) text += "*define\ngame\n*start\n";
            for (int line = 0; line < 50000; ++line) {
                if (line % 200 == 0) text += "*l" + std::to_string(file) + "_" + std::to_string(line) + "\n";
                else if (line % 3 == 0) text += "\n";
                else text += "; the quick brown fox\n";
            }
            if (file == 19) text += "end\n";
            bytes += text.size();
            game.WriteBytes(std::to_string(file) + ".txt", text);
        }
        ChangeDirectory(game.path());
        static HostOptions options;
        options.maxTimeMs = 0xFFFFFFFF;
        host = OpenHeadlessHost(options);
        JoinAllModules();
    }
    // Runs before the member game is destroyed, so the process has left the folder by then.
    ~Fixture() { ChangeDirectory(previous); }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_LoadScript(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        LoadScript();
        benchmark::DoNotOptimize(engine.scriptText.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

void BM_MainLoopPass(benchmark::State& state) {
    Fixture& f = TheFixture();
    LoadScript();
    ScanLabels();
    for (auto _ : state) {
        engine.tempDir.clear();
        // The define section runs first, then the reset, then the game from its start. Catching
        // EngineExit inside the loop lets the next iteration follow.
        try {
            RunMainLoop(true);
            GameStartReset();
            RunMainLoop(false);
        } catch (const EngineExit&) {
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_MainLoopPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
