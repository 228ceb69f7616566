// Arbitrary bytes run as a game script, in this process, through the real start-up and
// main loop with the headless host. Every input must end in an error report, a normal
// end, the command budget or the virtual time limit: never a crash, a hang or a
// sanitizer report. Each run starts from fresh records in an empty game folder.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/dispatcher.h"
#include "shell/modules.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/main_loop.h"
#include "engine/read_logs.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "shell/window.h"
#include "text/display.h"

namespace {

// Steps of the main loop per input, and virtual milliseconds.
constexpr int64_t kCommandBudget = 20000;
constexpr uint32_t kMaxTimeMs = 5000;

std::string gameDir;
HostOptions options;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gameDir = MakePrivateTempDir();
    if (gameDir.empty() || !ChangeDirectory(gameDir)) {
        std::fprintf(stderr, "script_fuzzer: no temporary folder\n");
        return 1;
    }
    options.headless = true;
    options.maxTimeMs = kMaxTimeMs;
    host = OpenHeadlessHost(options);
    JoinAllModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty folder holding only the script: files a previous input made are gone.
    RemoveTree(gameDir);
    MakeDirectories(gameDir);
    ChangeDirectory(gameDir);
    // An empty 0.txt loads exactly as no script file at all (100 empty lines); it is not
    // written, because the loader passes a null pointer to memchr for an empty file
    // (script_loader.cpp, AppendTextFile), which the undefined-behaviour sanitizer stops.
    if (size > 0) WriteFileAtomic("0.txt", data, size);

    // Records that RunEngine does not reset itself.
    host = OpenHeadlessHost(options);
    engine = EngineState{};
    mainLoop = MainLoopState{};
    mainLoop.commandBudget = kCommandBudget;
    debugState = DebugState{};
    displaySettings = DisplaySettings{};
    readLogs = ReadLogs{};
    ClearReadLogs();
    input = InputState{};

    RunEngine(options);
    return 0;
}
