// Start-up and the restart cycle of the engine.
#pragma once
#include <string>

#include "platform/host_options.h"

// Runs the game in the working directory until it ends; returns the exit status.
int RunEngine(const HostOptions& options);
