// The player's environment choices that outlive a run (kept in envdata by the shell),
// read by the rooms that act on them.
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
