// In-process helpers for the script language tests: a script put straight into
// scriptText, error reports caught with their title and message, and whole games run
// through RunEngine in a temporary game folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "shell/initialise.h"
#include "shell/modules.h"
#include "support/in_game_dir.h"
#include "support/scenario.h"

inline void EnsureHeadlessHost() {
    static HostOptions options;
    options.headless = true;
    options.maxTimeMs = 600000;
    host = OpenHeadlessHost(options);
    JoinAllModules();
}

// The script (UTF-8, stored as CP932) with the read position at its start, fresh
// variables and an empty call stack.
inline void SetScript(const std::string& utf8) {
    EnsureHeadlessHost();
    std::string bytes = ToCp932(utf8);
    engine.scriptText.assign(bytes.begin(), bytes.end());
    engine.scriptText.push_back('\0');
    engine.scriptLength = int32_t(bytes.size());
    for (int32_t& end : engine.fileEnd) end = engine.scriptLength;
    engine.scriptPos = 0;
    engine.tempDir.clear();
    engine.globalBorder = 200;
    ResetVariables();
    control = ControlState{};
    mainLoop.definePhase = false;
}

// The read position as a count of UTF-8 bytes would not help: tests look at what is left.
inline std::string Rest() { return FromCp932(std::string(engine.scriptText.data() + engine.scriptPos)); }

struct Report {
    bool reported = false;
    std::string title, message;   // UTF-8
    std::string text;             // the whole box
};

// Runs `fn`; when it ends in an error report, the report's title and message.
template <class F>
Report CatchReport(F fn) {
    Report r;
    testing::internal::CaptureStderr();
    try {
        fn();
    } catch (const EngineExit&) {
        r.reported = true;
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<Box> boxes = ParseBoxes(err);
    if (!boxes.empty()) {
        r.title = boxes[0].title;
        r.text = boxes[0].text;
        r.message = r.text.substr(0, r.text.find("\n\n"));
    }
    return r;
}

struct GameRun {
    int status = -1;
    std::vector<Box> boxes;
    std::string Message() const {
        return boxes.empty() ? std::string() : boxes[0].text.substr(0, boxes[0].text.find("\n\n"));
    }
    std::string Title() const { return boxes.empty() ? std::string() : boxes[0].title; }
};

// Runs a game in a temporary folder through the real start-up and main loop. After it
// the variables hold what the script left in them, and mainLoop what is left of the
// command budget (-1: none).
inline GameRun RunGame(const std::string& utf8, const std::vector<std::pair<std::string, std::string>>& files = {},
                       int64_t commandBudget = -1) {
    InGameDir dir;
    dir.game.WriteScript("0.txt", utf8);
    for (const auto& [name, bytes] : files) dir.game.WriteBytes(name, bytes);
    HostOptions options;
    options.headless = true;
    options.maxTimeMs = 600000;
    host = OpenHeadlessHost(options);
    mainLoop = MainLoopState{};
    mainLoop.commandBudget = commandBudget;
    GameRun run;
    testing::internal::CaptureStderr();
    run.status = RunEngine(options);
    run.boxes = ParseBoxes(testing::internal::GetCapturedStderr());
    return run;
}

// The define block every game test uses, then the given body after *start.
inline std::string Game(const std::string& body, const std::string& define = "") {
    return "*define\n" + define + "game\n*start\n" + body;
}
