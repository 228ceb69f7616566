// The command dispatcher: user-defined commands first, then the built-in table,
// then the voice shortcuts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module.h"

// Attaches a handler to a built-in name; the name must be in the command table.
void SetCommandHandler(std::string_view name, CommandHandler handler);
// Builds the lookup of the built-in names; the rooms attach their handlers as they join.
// Once per process.
void BuildCommandTable();

// Runs one command whose lower-case name was just read.
void Dispatch(const std::string& name, bool definePhase);
// The main loop's way in: a command at scriptPos that was decoded before runs without
// reading its name again (true); otherwise nothing happens (false) and the main loop
// reads the name and calls DispatchAndRemember with the position where it started.
bool DispatchDecoded(bool definePhase);
void DispatchAndRemember(int32_t start, const std::string& name, bool definePhase);
// The main loop's fast way: runs whole steps (their separators, then a decoded command)
// while nothing asks for the full step: no reset due, no trap armed, no read flags
// kept, no debug window. True when a step ended the phase (or asked for a restart or
// quit); false when the next step, at scriptPos, needs the full path.
bool RunDecodedSteps(bool definePhase);

// The user-defined command names, in definition order. Add with AddUserCommand; a
// cleared list is noticed by the dispatcher.
extern std::vector<std::string> defsubNames;
void AddUserCommand(const std::string& name);
