// The main interpreter loop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MainLoopState {
    bool lineTagDone = false;
    std::string line;                 // the display line buffer, reused
    std::vector<uint8_t> readFlags;   // one bit per script byte; exists from kidokuskip
    bool kidokuMode = true;
    bool definePhase = false;         // the phase the loop runs now
    // Steps left before the run ends with status 3 (as --max-time does); -1: no limit.
    // Set by in-process runs (the fuzzer) so that endless loops end.
    int64_t commandBudget = -1;
};
// What a restart (the define phase run again) takes from the command budget.
constexpr int64_t kRestartCost = 1000;
extern MainLoopState mainLoop;

// Runs commands and display statements until the phase ends or a restart or quit is asked.
void RunMainLoop(bool definePhase);
