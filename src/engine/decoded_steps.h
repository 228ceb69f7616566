// The main loop's fast path: commands decoded at a position run again without their
// name being read, and runs of steps whose commands were all decoded run in one loop.
#pragma once
#include <cstdint>
#include <string>

// A command at scriptPos that was decoded before runs without reading its name again
// (true); otherwise nothing happens (false) and the main loop reads the name and calls
// DispatchAndRemember with the position where it started.
bool DispatchDecoded(bool definePhase);
// Dispatches the command and, when it is a built-in one, remembers what it decoded to.
void DispatchAndRemember(int32_t start, const std::string& name, bool definePhase);
// Runs whole steps (their separators, then a decoded command) while nothing asks for
// the full step: no reset due, no trap armed, no read flags kept, no debug window. True
// when a step ended the phase (or asked for a restart or quit); false when the next
// step, at scriptPos, needs the full path.
bool RunDecodedSteps(bool definePhase);
