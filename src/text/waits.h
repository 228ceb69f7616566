// Timed waits and the script timer.
#pragma once
#include <cstdint>

struct WaitState {
    uint32_t timerBase = 0;   // the last resettimer
    bool autoClickOn = false; // autoclick is in force
    int32_t autoClickMs = 0;
};
extern WaitState waitState;

// Waits ms milliseconds; an interruptible wait (delay, !d) also ends on a click,
// the skip key or skip mode. Enter pressed and released ends both kinds.
void TimedWait(int32_t ms, bool interruptible);

void RegisterWaitCommands();
