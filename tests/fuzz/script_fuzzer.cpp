// Arbitrary bytes run as a game script, in this process, through the real start-up and
// main loop with the headless host. Every input must end in an error report, a normal
// end, the command budget or the virtual time limit: never a crash, a hang or a
// sanitizer report. Each input runs twice from the same fresh records in an empty game
// folder, once with every step on the full path and once with the decoded steps, and
// the two must leave the same state behind; a difference aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sanitizer/common_interface_defs.h>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/read_logs.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "platform/autoplay.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "shell/modules.h"
#include "shell/window.h"
#include "text/display.h"
#include "text/traps.h"

namespace {

// Steps of the main loop per input, and virtual milliseconds.
constexpr int64_t kCommandBudget = 20000;
constexpr uint32_t kMaxTimeMs = 5000;

std::string gameDir;
HostOptions options;

// The headless host, with every message box it shows kept for the comparison.
Host recordingHost;
BoxAnswer (*headlessMessageBox)(const std::string&, const std::string&, BoxButtons, BoxIcon) = nullptr;
std::vector<std::string> boxes;

BoxAnswer RecordMessageBox(const std::string& title, const std::string& text, BoxButtons buttons, BoxIcon icon) {
    boxes.push_back(title + "\n" + text);
    return headlessMessageBox(title, text, buttons, icon);
}

// What a run leaves that the decoded steps could change.
struct Outcome {
    int status = -1;
    int64_t budgetLeft = 0;
    std::vector<std::string> boxes;   // the error report among them
    int32_t scriptPos = 0;
    std::vector<int32_t> callStack;   // up to the call depth
    int32_t savePoint = -1;
    bool trapArmed = false;
    std::vector<int32_t> numbers;
    std::vector<std::string> strings;
    std::vector<std::vector<int32_t>> arrays;   // the number, then the elements
};

Outcome Run(const uint8_t* data, size_t size, bool fullPathOnly) {
    // An empty folder holding only the script: files a previous run made are gone.
    RemoveTree(gameDir);
    MakeDirectories(gameDir);
    ChangeDirectory(gameDir);
    // An empty 0.txt loads exactly as no script file at all (100 empty lines); it is not
    // written, because the loader passes a null pointer to memchr for an empty file
    // (script_loader.cpp, AppendTextFile), which the undefined-behaviour sanitizer stops.
    if (size > 0) WriteFileAtomic("0.txt", data, size);

    // Records that RunEngine does not reset itself.
    ClearAutoplay();   // a click just delivered, keys held
    recordingHost = *OpenHeadlessHost(options);
    headlessMessageBox = recordingHost.MessageBox;
    recordingHost.MessageBox = RecordMessageBox;
    host = &recordingHost;
    boxes.clear();
    engine = EngineState{};
    mainLoop = MainLoopState{};
    mainLoop.commandBudget = kCommandBudget;
    mainLoop.fullPathOnly = fullPathOnly;
    debugState = DebugState{};
    displaySettings = DisplaySettings{};
    readLogs = ReadLogs{};
    ClearReadLogs();
    input = InputState{};
    app = AppRecord{};   // the window shown, the menu removed
    savePoint = SavePoint{};
    control = ControlState{};
    ClearTrapLabels();

    Outcome o;
    o.status = RunEngine(options);
    o.budgetLeft = mainLoop.commandBudget;
    o.boxes = boxes;
    o.scriptPos = engine.scriptPos;
    o.callStack.assign(control.callStack, control.callStack + std::min(control.callDepth, kCallStackSize));
    o.savePoint = savePoint.position;
    o.trapArmed = trapState.armed;
    o.numbers.assign(vars.num, vars.num + kVariableCount);
    o.strings.assign(vars.str, vars.str + kVariableCount);
    for (const ArrayRecord& a : vars.arrays) {
        o.arrays.push_back({a.number});
        o.arrays.back().insert(o.arrays.back().end(), a.elements.begin(), a.elements.end());
    }
    return o;
}

// The first thing the runs disagree on, or empty.
std::string Difference(const Outcome& full, const Outcome& decoded) {
    auto number = [](int64_t a, int64_t b) { return std::to_string(a) + " / " + std::to_string(b); };
    if (full.status != decoded.status) return "exit status " + number(full.status, decoded.status);
    if (full.budgetLeft != decoded.budgetLeft) return "command budget left " + number(full.budgetLeft, decoded.budgetLeft);
    if (full.boxes != decoded.boxes) {
        for (size_t i = 0; i < std::max(full.boxes.size(), decoded.boxes.size()); ++i) {
            std::string a = i < full.boxes.size() ? full.boxes[i] : "(none)";
            std::string b = i < decoded.boxes.size() ? decoded.boxes[i] : "(none)";
            if (a != b) return "message box " + std::to_string(i) + ":\n" + a + "\n/\n" + b;
        }
    }
    if (full.scriptPos != decoded.scriptPos) return "read position " + number(full.scriptPos, decoded.scriptPos);
    if (full.callStack.size() != decoded.callStack.size())
        return "call depth " + number(int64_t(full.callStack.size()), int64_t(decoded.callStack.size()));
    if (full.callStack != decoded.callStack) return "call stack";
    if (full.savePoint != decoded.savePoint) return "save point " + number(full.savePoint, decoded.savePoint);
    if (full.trapArmed != decoded.trapArmed) return "trap armed " + number(full.trapArmed, decoded.trapArmed);
    for (int i = 0; i < kVariableCount; ++i) {
        if (full.numbers[size_t(i)] != decoded.numbers[size_t(i)])
            return "%" + std::to_string(i) + " " + number(full.numbers[size_t(i)], decoded.numbers[size_t(i)]);
        if (full.strings[size_t(i)] != decoded.strings[size_t(i)]) return "$" + std::to_string(i);
    }
    if (full.arrays != decoded.arrays) return "arrays";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gameDir = MakePrivateTempDir();
    if (gameDir.empty() || !ChangeDirectory(gameDir)) {
        std::fprintf(stderr, "script_fuzzer: no temporary folder\n");
        return 1;
    }
    options.headless = true;
    options.maxTimeMs = kMaxTimeMs;
    // Both runs of an input read the same date and time.
    options.clockStart = LocalTime{2024, 5, 17, 12, 0, 0};
    host = OpenHeadlessHost(options);
    JoinAllModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Outcome full = Run(data, size, true);
    Outcome decoded = Run(data, size, false);
    std::string difference = Difference(full, decoded);
    if (!difference.empty()) {
        // Through the sanitizer's report, which libFuzzer keeps when it closes stderr.
        std::string report = "script_fuzzer: the full path and the decoded steps differ: " + difference +
                             " (full path / decoded)";
        __sanitizer_report_error_summary(report.c_str());
        std::abort();
    }
    return 0;
}
