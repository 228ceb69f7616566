#include "text/traps.h"

// No trap can be armed until the trap commands are built.
void CheckTraps() {}
void ClearTrapLabels() {}
