// The optional Ogg player library a game may ship ("cvogg.dll", here the native
// cvogg.so): when it is there, the files it can open play through it on the engine's
// channel numbers, and it hands its samples to our mixer (include/corvane/cvogg.h).
#pragma once
#include <cstdint>
#include <string>

#include "sound/mixer.h"

constexpr int kOggMusicChannel = 99;

struct OggPlayer {
    bool oggPlayerPresent = false;
    bool channelFlag[kChannelCount] = {};   // the library plays this numbered channel
};
extern OggPlayer oggPlayer;

// At start: binds the library when the game folder has it and hands it our device.
void BindOggPlayer();
// When the window is destroyed; the library is not called again afterwards.
void FinalizeOggPlayer();

// The library plays numbered channel ch (0..51).
bool OggPlayerOwns(int ch);
// Opens channel ch (0..51 or 99) on the loose file or the stored archive entry of that
// name; a numbered channel is marked as the library's when it opens, unmarked when not.
bool OggPlayerOpen(int ch, const std::string& cp932Name);
void OggPlayerPlay(int ch, bool loop);
// Stops and frees the channel and clears its mark.
void OggPlayerClose(int ch);
bool OggPlayerIsPlaying(int ch);
void OggPlayerVolume(int ch, int32_t attenuation);
