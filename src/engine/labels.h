// The label table and the call stack. The commands that move control are in
// control_flow.cpp and conditions.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine_state.h"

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
bool LabelTargetValid(const LabelTarget& t);
// Jumps as JumpToLabel would (label log included).
void TakeLabelTarget(const LabelTarget& t);

// A position taken from the call stack, checked to lie inside the script (frames can
// be mixed up by noreturn); `message` is reported with the title "スタックエラー".
[[noreturn]] void StackMismatch(const char* message);
inline int32_t StackPosition(int32_t entry, const char* message) {
    if (entry < 0 || entry > engine.scriptLength) StackMismatch(message);
    return entry;
}

void RegisterControlCommands();
