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
// The built-in handler that a command name as read (a leading `_` skips the user
// commands) runs in the phase; null when a user command comes first, the name is no
// built-in one or not one of the phase, or its handler is not built.
CommandHandler BuiltinHandler(std::string_view name, bool definePhase);
bool IsUserCommand(std::string_view name);
// Changes with every user command added; with the list's size it tells whether a
// name still means what it meant.
uint32_t UserCommandGeneration();

// The user-defined command names, in definition order. Add with AddUserCommand; a
// cleared list is noticed by the dispatcher.
extern std::vector<std::string> defsubNames;
void AddUserCommand(const std::string& name);
