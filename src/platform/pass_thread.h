// One thread beside the engine's own (the music thread). It runs a pass with the real
// monotonic clock in milliseconds, then sleeps as many milliseconds as the pass returns,
// until it is stopped.
#pragma once
#include <cstdint>

void StartPassThread(uint32_t (*pass)(uint32_t nowMs));
// Asks the thread to end and waits until it has; nothing happens when none runs.
void StopPassThread();
