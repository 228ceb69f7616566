// The label table, the call stack and the commands that move control.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Label {
    int32_t position;
    std::string name;   // lower case, without `*`
};

constexpr int kCallStackSize = 1000;
constexpr int kMaxLabels = 10000;

struct ControlState {
    std::vector<Label> labels;
    int32_t callStack[kCallStackSize] = {};
    int32_t callDepth = 0;
    std::string rightClickLabel;   // set by rgosub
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

void RegisterControlCommands();
