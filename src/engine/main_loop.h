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
// What a restart (the define phase run again) and a game-start reset take from the
// command budget: each does the work of many steps.
constexpr int64_t kRestartCost = 1000;
constexpr int64_t kResetCost = 1000;
// Takes `steps` from the command budget (when there is one); the run ends with status 3
// when it is used up.
void ChargeCommandBudget(int64_t steps);
extern MainLoopState mainLoop;

// Runs commands and display statements until the phase ends or a restart or quit is asked.
void RunMainLoop(bool definePhase);
