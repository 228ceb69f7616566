// The sound device behind the audio output (SDL2's audio subsystem).
#pragma once
#include <cstdint>

using AudioDeviceFill = void (*)(int16_t* stereo, int frames);
// Opens one 44100 Hz 16-bit stereo device whose thread calls `fill`; false when none.
bool OpenAudioDevice(AudioDeviceFill fill);
void CloseAudioDevice();
