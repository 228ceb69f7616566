// The main interpreter loop.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "engine/roles.h"
#include "engine/save_data.h"
#include "platform/host.h"
#include "platform/host_options.h"

// How the main loop reads the lines of text it hands to the text engine.
struct LineReading {
    bool pretextgosub = false;       // a subroutine before each text line
    std::string pretextgosubLabel;
    bool zenkakko = false;           // 【name】 at a line start is a name tag
    bool textgosub = false;          // @ and \ call a subroutine: the line is cut there
    std::string textgosubLabel;
    bool linepage = false;           // every text line ends in a page wait
    bool linepage2 = false;          // ... or a click wait until the margin is reached
    int32_t linepage2Margin = 0;     // the clickstr margin too: both commands set it
};
extern LineReading lineReading;

// Where the next character of the page goes, in cells. At (0, 0) the page is empty:
// a step there records a save point.
struct TextCursor {
    int32_t column = 0, line = 0;
};
extern TextCursor textCursor;

// CORVANE_FULL_PATH=1 in the environment, read once.
bool FullPathFromEnvironment();

struct MainLoopState {
    bool lineTagDone = false;
    std::string line;                 // the display line buffer, reused
    std::vector<uint8_t> readFlags;   // one bit per script byte; exists from kidokuskip
    bool kidokuMode = true;
    bool definePhase = false;         // the phase the loop runs now
    // Steps left before the run ends with status 3 (as --max-time does); -1: no limit.
    // Set by in-process runs (the fuzzer) so that endless loops end.
    int64_t commandBudget = -1;
    // Every step reads its command and dispatches it, without the decoded steps, so
    // that the tests and the fuzzer can hold the two paths against each other.
    bool fullPathOnly = FullPathFromEnvironment();
};
// What a restart (the define phase run again) and a game-start reset take from the
// command budget: each does the work of many steps.
constexpr int64_t kRestartCost = 1000;
constexpr int64_t kResetCost = 1000;
// Takes `steps` from the command budget (when there is one); the run ends with status 3
// when it is used up. The host counts them as steps too (their virtual time, headless).
void ChargeCommandBudget(int64_t steps);
extern MainLoopState mainLoop;

// Runs commands and display statements until the phase ends or a restart or quit is asked.
void RunMainLoop(bool definePhase);

// The host's count of the steps has come due (platform/host.h): their virtual time is
// taken, and a signal that asked the run to end ends it.
void StepsDue();
// The rules every step keeps, shared by the main loop and the decoded steps.
inline void ChargeStep() {
    if (mainLoop.commandBudget >= 0 && mainLoop.commandBudget-- == 0) throw EngineExit{3};
    if (++stepCount.steps >= stepCount.due.load(std::memory_order_relaxed)) StepsDue();
}
inline bool PhaseEnds(bool definePhase) {
    return engine.restartRequested || (definePhase && engine.gameStarted) || engine.quitRequested;
}
// In the game phase, a step at the top left of an empty page is a save point.
inline bool StepRecordsSavePoint(bool definePhase) {
    return !definePhase && savePoint.on && textCursor.column == 0 && textCursor.line == 0;
}
constexpr struct StepSeparators {
    bool is[256] = {};
    constexpr StepSeparators() {
        for (unsigned char c : {'\n', ' ', '\t', ':', '~'}) is[c] = true;
    }
} kStepSeparators;
inline bool IsStepSeparator(char c) { return kStepSeparators.is[uint8_t(c)]; }
inline bool IsCommandStart(unsigned char c) {
    unsigned char lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return (lower >= 'a' && lower <= 'z') || c == '_';
}
// The box of the debug window's step mode, after each command.
void ShowStepMessage();
// The position after the separators and comments that start at p.
inline int32_t PassSeparatorsAndComments(const char* s, int32_t p) {
    for (;;) {
        char c = s[p];
        if (IsStepSeparator(c)) {
            ++p;
        } else if (c == ';') {
            const void* lf = std::memchr(s + p, '\n', size_t(engine.scriptLength - p));
            p = lf ? int32_t(static_cast<const char*>(lf) - s) : engine.scriptLength;
        } else {
            return p;
        }
    }
}
