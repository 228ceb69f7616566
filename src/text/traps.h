// Input traps: labels the main loop jumps to on a click or when a timer runs out.
#pragma once

struct TrapState {
    bool armed = false;   // a click trap or a timer trap is set
};
extern TrapState trapState;

// Before each step of the main loop; may jump to a trap label. Cheap when none is armed.
void RunTrapCheck();
inline void CheckTraps() {
    if (trapState.armed) RunTrapCheck();
}
void ClearTrapLabels();
