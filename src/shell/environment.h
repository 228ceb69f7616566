// The player's environment choices that outlive a run, kept in `envdata`, and the
// other start-up settings of the shell.
#pragma once
#include <cstdint>
#include <string>

struct EnvironmentSettings {
    bool waveOn = true;
    int32_t textSpeedIndex = 1;    // 0 slow, 1 normal, 2 fast
    bool clickPageMode = false;
    bool cdAudioOn = true;
    std::string cdDrive;
    int32_t voiceAttenuation = 0, seAttenuation = 0, bgmAttenuation = 0;
    bool kidokuMode = true;
    int32_t bgmDownMode = 0;
    int32_t autoModeTime = 1000;
};
extern EnvironmentSettings env;

struct ShellSettings {
    bool cdFadeOff = false;        // config.txt: stopping CD audio never fades
    bool debugMode = false;        // debug.314: the version command sets variables
    std::string versionText;       // CP932
    std::string creditText;
};
extern ShellSettings shell;

// The defaults of a new run (the restart point).
void ResetEnvironmentDefaults();
void LoadSaveDirFromEnvironment();
// Reads all of envdata and posts the menu commands that apply it.
void ApplyEnvironment();
void SaveEnvironment();

void RegisterEnvironmentCommands();
