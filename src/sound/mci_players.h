// The three players that once went through the multimedia command interface: MIDI,
// CD audio (tracks shipped as files, cd/trackNN.ogg|mp3|wav|flac) and the wave channel.
// They are voices of our mixer now; the commands and their orders stay as they were.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"

struct PlayerState {
    // MIDI
    bool midiOpen = false;
    bool midiLoop = false;
    std::string midiName;   // as the script gave it, for save data
    // CD
    int32_t cdTrack = -1;
    bool cdLoop = false;
    int32_t cdFadeTime = 1000;
    bool cdFadeOff = false;      // config.txt: stopping CD audio never fades
    int32_t cdLoopTicks = 0;
    bool cdEndPending = false;   // a track plays whose end notifies the window
    // wave channel
    int32_t waveMode = 0;   // 0 idle or one-shot, 1 looping
    bool waveOpen = false;
    std::string wavePath;
    bool waveLoop = false;
    std::string waveName;
};
extern PlayerState players;

struct CdDevice {
    bool open = false;
    bool playing = false;
    bool openFailed = false;
    int32_t trackCount = 0;
};
extern CdDevice cdDevice;

// The CD volume of our mixer, 0 to 65535.
constexpr uint32_t kCdVolumeMax = 65535;
extern int32_t cdRestoreVolume;   // -1: none

void MidiPlay(const std::string& cp932Name, bool loop);
void MidiReplay();
void MidiStop();

void CdPlay(int32_t track, bool loop);
void CdStopWithFade();
bool CdIsPlaying();
void CdStop();
void CdClose();
void CdOpen();
// The file of track n ("cd\trackNN.ogg", .mp3, .wav, .flac, first found); empty if none.
std::string CdTrackFile(int32_t track);

void WavePlay(const std::string& cp932Name, bool loop);
void WaveStop();
bool WaveIsStopped();
void WaveRestart();

// The CD menu: "on" plays the track asked for again when CD audio was off; "off"
// stops and closes CD audio first.
void CdMenuOn();
void CdMenuOff();

uint32_t GetCdVolume();
void SetCdVolume(int64_t value);

extern const CommandTable cdCommands;
