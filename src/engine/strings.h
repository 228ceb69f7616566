// The string commands.
#pragma once

#include "engine/module.h"

extern const CommandTable stringCommands;
