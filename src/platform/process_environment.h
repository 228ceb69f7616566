// The environment the process was started with.
#pragma once

// True when the variable is set to exactly "1".
bool EnvironmentSwitchOn(const char* name);
