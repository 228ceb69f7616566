// The arithmetic commands.
#pragma once

void RegisterArithmeticCommands();
