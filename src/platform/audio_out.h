// The audio output: one 44100 Hz 16-bit stereo stream that the mixer fills.
// A desktop run plays it on the sound device; a headless run, or a desktop without a
// device, mixes into a null output that the engine pulls by its own clock, so that
// exactly (elapsed ms * 44100 / 1000) frames come out. With --audio-out everything
// the mixer outputs is also written to a WAV file.
#pragma once
#include <cstdint>
#include <string>

constexpr int kOutputRate = 44100;

// Fills `frames` stereo frames (interleaved left, right).
using AudioRender = void (*)(int16_t* stereo, int frames);

// Before the run: remembers the capture file and, unless the host is headless, opens
// the sound device. A device that cannot be opened leaves the null output.
void OpenAudioOut(const std::string& wavPath);
// The mixer; until it is set the output is silence. Safe to call once at any time.
void SetAudioRender(AudioRender render);
// True when a device pulls the mix on its own thread; false for the null output.
bool AudioDevicePulls();
// Null output: mixes everything due up to engine time nowMs. Does nothing for a device.
void PullAudioTo(uint32_t nowMs);
// Runs once before the output closes (the sound system stops its thread here).
void SetAudioShutdownHook(void (*hook)());
// Writes the capture for the time up to nowMs and closes the device.
void CloseAudioOut(uint32_t nowMs);
