// The arithmetic commands.
#pragma once

#include "engine/module.h"

extern const CommandTable arithmeticCommands;
