// The label table and the call stack. The commands that move control are in
// control_flow.cpp and conditions.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine_state.h"
#include "engine/module.h"
#include "engine/read_logs.h"
#include "engine/variables.h"

struct Label {
    int32_t position;
    std::string name;   // lower case, without `*`
};

constexpr int kCallStackSize = 1000;
constexpr int kMaxLabels = 10000;

struct ControlState {
    std::vector<Label> labels;
    std::unordered_map<std::string, int32_t> labelIndex;   // name -> position
    // Subroutine frames: one entry, the return position (>= 0). Loop frames (for): the
    // variable number, the end value, the step, the negated resume position.
    int32_t callStack[kCallStackSize] = {};
    int32_t callDepth = 0;
    std::string rightClickLabel;   // rgosub
    bool rightClickGosub = false;  // the right-click mode is "call rightClickLabel"
};
extern ControlState control;

void ScanLabels();
// Sets scriptPos to the label; a missing label is reported.
void JumpToLabel(std::string_view name);
bool LabelExists(std::string_view name);
// Pushes a subroutine frame; a full stack is reported as `gosub` does.
void PushReturn(int32_t position);
// Calls the user command `name` (a defsub): its arguments follow at scriptPos.
void CallUserCommand(const std::string& name);

// A jump whose `*name` operand at scriptPos was decoded before: the label's position
// and name, and the position after the operand; null when not decoded yet.
struct DecodedJump;
const DecodedJump* FindDecodedJump();
int32_t DecodedJumpEnd(const DecodedJump* d);
// Jumps as JumpToLabel would (label log included).
void TakeDecodedJump(const DecodedJump* d);
// After a `*name` operand read from `start` to scriptPos and jumped to with JumpToLabel.
void RememberJump(int32_t start, int32_t end);
// A label as JumpToLabel finds it (name already in lower case), for a decoded jump:
// its position and its key in the table, valid while the generation is unchanged.
struct LabelTarget {
    int32_t position = 0;
    const std::string* name = nullptr;
    uint32_t generation = 0;
};
bool FindLabelTarget(const std::string& lowerName, LabelTarget* out);
// Changes whenever the label table is built again.
extern uint32_t labelTableGeneration;
inline bool LabelTargetValid(const LabelTarget& t) { return t.generation == labelTableGeneration; }
// Jumps as JumpToLabel would (label log included).
inline void TakeLabelTarget(const LabelTarget& t) {
    engine.scriptPos = t.position;
    if (readLogs.labelLogOn) AddToLabelLog(*t.name);
}

// A position taken from the call stack, checked to lie inside the script (frames can
// be mixed up by noreturn); `message` is reported with the title "スタックエラー".
[[noreturn]] void StackMismatch(const char* message);
inline int32_t StackPosition(int32_t entry, const char* message) {
    if (entry < 0 || entry > engine.scriptLength) StackMismatch(message);
    return entry;
}

// A loop frame: four entries, the variable number, the end value, the step and the
// negated resume position.
inline bool LoopEnds(int32_t value, int32_t end, int32_t step) {
    return (value > end && step > 0) || (value < end && step < 0);
}
// next: the loop frame on top steps its variable, then the loop goes on at its resume
// position or ends there.
inline void NextIteration() {
    static const char kNextMismatch[] = "next文とfor文が正しく対応していません。";
    int32_t depth = control.callDepth;
    if (depth < 4 || control.callStack[depth - 1] >= 0) StackMismatch(kNextMismatch);
    const int32_t* frame = control.callStack + depth - 4;
    int32_t end = frame[1], step = frame[2], resume = int32_t(0u - uint32_t(frame[3]));
    int32_t& variable = NumVar(frame[0]);
    variable = int32_t(uint32_t(variable) + uint32_t(step));
    ApplyIntLimits();
    if (LoopEnds(variable, end, step)) {
        control.callDepth = depth - 4;
        return;
    }
    engine.scriptPos = StackPosition(resume, kNextMismatch);
}

extern const CommandTable controlCommands;
extern const CommandTable conditionCommands;   // if, notif: conditions.cpp
