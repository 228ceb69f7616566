// Writing sounds, for test fixtures and tools: 16-bit samples into a file image of a
// WAV (PCM or a compressed codec), Ogg Vorbis, MP3 or FLAC, through libsndfile.
#pragma once
#include <cstdint>
#include <vector>

enum class SoundEncoding { Pcm16, Pcm8, ImaAdpcm, MsAdpcm, Ulaw, Alaw, Vorbis, Mp3, Flac };

// `samples` interleaved with `channels` channels; false when the encoder refuses.
bool EncodeSound(const std::vector<int16_t>& samples, int channels, int rate, SoundEncoding encoding,
                 std::vector<uint8_t>* out);
