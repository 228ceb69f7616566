// Our own mixer: every sound of the engine is a voice here. Voices 0 to 51 are the
// numbered direct-sound channels; the others stand in for the media player (music),
// the wave channel, the MIDI sequencer and CD audio. A voice plays either a whole
// decoded sound from memory (with a sample-exact loop) or a stream decoded as it plays.
// The device thread mixes while the engine thread changes voices, so every operation
// takes the mixer's lock.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/sound_decoders.h"

constexpr int kChannelCount = 52;
inline bool ValidChannel(int ch) { return ch >= 0 && ch < kChannelCount; }
enum : int { kMusicVoice = 52, kWaveVoice = 53, kMidiVoice = 54, kCdVoice = 55, kVoiceCount = 56 };
constexpr int32_t kSilentCentibels = -10000;

// Replaces what the voice holds (stopping it); the voice stays stopped at position 0.
void MixerLoad(int voice, std::shared_ptr<const PcmSound> pcm);
// The mixer owns the stream from now on.
void MixerLoadStream(int voice, SoundStream* stream);
bool MixerHasSound(int voice);
// Plays from the current position.
void MixerPlay(int voice, bool loop);
// Stops and lets go of the sound; the end-of-play signal is raised as a device does.
void MixerRelease(int voice);
// Back to the start (a stream is rewound); playing or not stays as it is.
void MixerRewind(int voice);
bool MixerPlaying(int voice);
// The end-of-play signal: raised when the voice stops, cleared by reading it.
bool MixerTakeEnd(int voice);
void MixerClearEnd(int voice);
// Hundredths of a decibel, -10000 (silent) to 0; louder values are held at 0.
void MixerSetCentibels(int voice, int32_t centibels);
// When `from` ends, `to` starts looping at the next sample (the two parts of loopbgm).
void MixerChainOnEnd(int from, int to);
// A multiplier (0..1) on the CD voice: the CD volume of the desktop mixer.
void MixerSetCdGain(float gain);
// Mixes the next `frames` frames of every playing voice.
void MixerRender(int16_t* stereo, int frames);
// Sources that a plug-in player feeds from its own decoder, mixed at full volume (it
// applies its own): slot 0..51 for the numbered channels, kSourceMusicSlot for music.
// `render` writes up to `frames` stereo frames and returns how many; fewer ends the
// source. It runs under the mixer's lock and must not call back into the mixer.
using SourceRender = int (*)(void* user, short* stereo, int frames);
constexpr int kSourceMusicSlot = kChannelCount;
constexpr int kSourceCount = kChannelCount + 1;
void MixerAttachSource(int slot, SourceRender render, void* user);
void MixerDetachSource(int slot);
// Every voice silent and empty, every source detached.
void ResetMixer();
