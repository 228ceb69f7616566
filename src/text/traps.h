// Input traps: labels the main loop jumps to on a click, when skip mode comes on, or when
// a timer runs out; and the click-value variable of lr_trap_value.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"

struct TrapState {
    // CheckTraps has something to examine: the main loop's step duty (and the decoded
    // fast path stays off while it is set).
    bool armed = false;
    std::string clickTrapLabel;   // empty: no click trap
    int32_t clickTrapState = 0;   // 0 armed, 1 stopped, 2 a trigger came while stopped
    bool rightClickTraps = false;
    bool skipTraps = false;
    bool timerTrapSelected = false;   // the timer trap, not the click trap, is examined
    std::string timerTrapLabel;
    uint32_t timerTrapDeadline = 0;
    int32_t timerTrapState = 0;
};
extern TrapState trapState;

// Before each step of the main loop; may jump to a trap label.
void RunTrapCheck();
inline void CheckTraps() {
    if (trapState.armed) RunTrapCheck();
}
// Both trap labels emptied and the click-value variable disarmed (the game-start reset);
// the flags and states stay.
void ClearTrapLabels();

extern const CommandTable trapCommands;
