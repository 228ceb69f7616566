// The file and CSV commands, which read game files as loose files or from the archives.
#pragma once

#include "engine/module.h"

// Closes the CSV file: a file written is put in place of the old one in one step, a copy
// fetched from the archives is deleted. Nothing happens when none is open.
void CloseCsvFile();

extern const CommandTable fileCommands;
extern const CommandTable csvCommands;
