// Input traps: labels the main loop jumps to on a click or when a timer runs out.
#pragma once

// Before each step of the main loop; may jump to a trap label.
void CheckTraps();
void ClearTrapLabels();
