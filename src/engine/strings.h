// The string commands.
#pragma once

void RegisterStringCommands();
