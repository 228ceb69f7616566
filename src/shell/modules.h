// The rooms of the engine, joined in their order: the language, then the subsystems
// built on it, then the shell. Once per process; later calls do nothing.
#pragma once

void JoinAllModules();
