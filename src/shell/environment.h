// The player's environment choices that outlive a run, kept in `envdata`, and the
// other start-up settings of the shell.
#pragma once
#include <cstdint>
#include <string>

#include "engine/environment_settings.h"
#include "engine/module.h"

struct ShellSettings {
    bool debugMode = false;        // debug.314: the version command sets variables
    std::string versionText;       // CP932
    std::string creditText;
};
extern ShellSettings shell;

// The shell's texts of a new run (the restart point); the engine resets the
// environment choices.
void ResetEnvironmentDefaults();
void LoadSaveDirFromEnvironment();
// Reads all of envdata and posts the menu commands that apply it.
void ApplyEnvironment();
void SaveEnvironment();

extern const CommandTable environmentCommands;
