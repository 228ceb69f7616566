#include "text/traps.h"

TrapState trapState;

// No trap can be armed until the trap commands are built.
void RunTrapCheck() {}
void ClearTrapLabels() { trapState.armed = false; }
