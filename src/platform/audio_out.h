// The audio output. Until the mixer plays anything, the output is silence; with
// --audio-out it is written as a 44100 Hz 16-bit stereo WAV file in engine time.
#pragma once
#include <cstdint>
#include <string>

void OpenAudioOut(const std::string& wavPath);
// Writes the WAV file for the time from opening to `nowMs`.
void CloseAudioOut(uint32_t nowMs);
